// Reads what the release tests check in a built Windows program: its header, imports and
// resources. Plain C++ over the file's bytes, so that it runs on the build machine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pe {

struct VersionInfo {
  uint32_t fileVersionMS = 0, fileVersionLS = 0, productVersionMS = 0, productVersionLS = 0;
  // Every string table, by its key ("041904E3"), with its values by name.
  std::map<std::u16string, std::map<std::u16string, std::u16string>> strings;
  std::vector<std::pair<uint16_t, uint16_t>> translations;  // language, code page
};

class File {
 public:
  // Throws std::runtime_error when the file cannot be read or is no PE image.
  explicit File(const std::string& path);

  uint16_t Machine() const { return machine_; }
  bool HasSymbols() const { return symbols_ != 0; }
  std::vector<std::string> SectionNames() const;
  uint16_t MajorImageVersion() const { return imageVersion_[0]; }
  uint16_t MinorImageVersion() const { return imageVersion_[1]; }
  std::vector<std::string> Imports() const;  // DLL names as the import table spells them
  // The functions imported by name from each DLL, the DLL's name as the import table spells it
  // (those imported by ordinal are left out).
  std::map<std::string, std::vector<std::string>> ImportedFunctions() const;
  // The data of the first resource of a numbered type and name (any language).
  std::optional<std::string> Resource(uint32_t type, uint32_t name) const;
  VersionInfo Version() const;  // throws std::runtime_error when there is none or it is broken

 private:
  struct Section {
    std::string name;
    uint32_t rva, virtualSize, offset, rawSize;
  };
  size_t Offset(uint32_t rva) const;  // throws when no section holds it
  uint16_t U16(size_t at) const;
  uint32_t U32(size_t at) const;

  std::string bytes_;
  uint16_t machine_ = 0;
  uint32_t symbols_ = 0;
  uint16_t imageVersion_[2] = {0, 0};
  bool wide_ = false;  // PE32+: 8-byte import entries
  uint32_t importRva_ = 0, resourceRva_ = 0;
  std::vector<Section> sections_;
};

}  // namespace pe
