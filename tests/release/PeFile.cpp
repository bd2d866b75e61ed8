/*
 * Parses a PE image from its bytes, held whole in memory. The constructor checks the signatures
 * and keeps the header fields and the section table; the queries then walk the import and resource
 * tables on demand. They reach the data through Offset, which turns an image address into a file
 * position, and through U16 and U32, which refuse to read past the end. Version goes one layer
 * further: it takes the version resource's bytes from Resource and decodes their nested nodes with
 * a reader of its own. An absent import or resource table gives an empty result, while a broken
 * one throws.
 */
#include "tests/release/PeFile.h"
#include "tests/support/FileBytes.h"

#include <filesystem>

namespace pe {

namespace {
// Being noreturn, it lets Offset end in a call to it without returning a value.
[[noreturn]] void Broken(const std::string& what) { throw std::runtime_error("not a sound PE file: " + what); }

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays.
size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }
}  // namespace

// Offset works only once sections_ is filled, so the constructor reads everything by plain file
// position.
File::File(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) throw std::runtime_error("cannot read " + path);
  bytes_ = testsupport::ReadBytes(path);
  // 0x40 bytes is the whole DOS header, so the four bytes read at 0x3C next are sure to exist.
  if (bytes_.size() < 0x40 || bytes_.compare(0, 2, "MZ") != 0) Broken("no MZ header");
  const size_t header = U32(0x3C);
  // The length is given because the signature holds two zero bytes, at which a plain literal would
  // be cut to "PE".
  if (bytes_.compare(header, 4, std::string("PE\0\0", 4)) != 0) Broken("no PE signature");
  // The COFF header is 20 bytes long, with the optional header right after it. A signature at 0x80
  // puts them at 0x84 and 0x98.
  const size_t coff = header + 4;
  machine_ = U16(coff);
  const uint16_t sectionCount = U16(coff + 2);
  symbols_ = U32(coff + 8);
  const uint16_t optionalSize = U16(coff + 16);
  const size_t optional = coff + 20;
  const uint16_t magic = U16(optional);
  if (magic != 0x10B && magic != 0x20B) Broken("unknown optional header");
  wide_ = magic == 0x20B;
  // These offsets hold for both forms: PE32+ drops a 4-byte field before them and widens the image
  // base by 4.
  imageVersion_[0] = U16(optional + 44);
  imageVersion_[1] = U16(optional + 46);
  // PE32+ has four stack and heap sizes of 8 bytes instead of 4, hence 16 more. The number of
  // directories is the field just before the first of them.
  const size_t directories = optional + (magic == 0x10B ? 96 : 112);
  const uint32_t directoryCount = U32(directories - 4);
  // Directories take 8 bytes each; number 1 is the imports and number 2 the resources. In a
  // shorter list those bytes would belong to something else, so the count is asked first.
  if (directoryCount > 1) importRva_ = U32(directories + 8);
  if (directoryCount > 2) resourceRva_ = U32(directories + 16);
  // The section table starts where the header says the optional header ends, whatever number of
  // directories it has.
  for (size_t i = 0, at = optional + optionalSize; i < sectionCount; ++i, at += 40) {
    Section s;
    s.name = bytes_.substr(at, 8);
    // A name is padded with zeros to 8 bytes, but one of exactly 8 characters has no zero at all.
    s.name.resize(s.name.find('\0') == std::string::npos ? s.name.size() : s.name.find('\0'));
    s.virtualSize = U32(at + 8);
    s.rva = U32(at + 12);
    s.rawSize = U32(at + 16);
    s.offset = U32(at + 20);
    sections_.push_back(s);
  }
}

uint16_t File::U16(size_t at) const {
  if (at + 2 > bytes_.size()) Broken("read past the end");
  // The casts to uint8_t stop bytes from 0x80 up from being sign-extended into the upper half.
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes_[at]) | static_cast<uint8_t>(bytes_[at + 1]) << 8);
}

uint32_t File::U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }

size_t File::Offset(uint32_t rva) const {
  // Either size may be the larger, so the greater one bounds the section. With rva 0x2000 and
  // offset 0x600, address 0x2010 is at 0x610.
  for (const Section& s : sections_)
    if (rva >= s.rva && rva < s.rva + std::max(s.virtualSize, s.rawSize)) return s.offset + (rva - s.rva);
  Broken("an address outside every section");
}

std::vector<std::string> File::SectionNames() const {
  std::vector<std::string> names;
  for (const Section& s : sections_) names.push_back(s.name);
  return names;
}

std::vector<std::string> File::Imports() const {
  std::vector<std::string> names;
  if (!importRva_) return names;
  // Descriptors of 20 bytes with no count: one without a name ends the list. If that is missing,
  // the walk ends in a throw from U32 or Offset.
  for (size_t at = Offset(importRva_);; at += 20) {
    const uint32_t name = U32(at + 12);
    if (name == 0) break;
    const size_t start = Offset(name);
    const size_t end = bytes_.find('\0', start);
    if (end == std::string::npos) Broken("an unterminated DLL name");
    names.push_back(bytes_.substr(start, end - start));
  }
  return names;
}

std::map<std::string, std::vector<std::string>> File::ImportedFunctions() const {
  std::map<std::string, std::vector<std::string>> functions;
  if (!importRva_) return functions;
  const auto text = [this](size_t start, const char* what) {
    const size_t end = bytes_.find('\0', start);
    if (end == std::string::npos) Broken(what);
    return bytes_.substr(start, end - start);
  };
  const size_t entrySize = wide_ ? 8 : 4;
  for (size_t at = Offset(importRva_);; at += 20) {
    const uint32_t name = U32(at + 12);
    if (name == 0) break;
    // The entry is made before any function is read, so a DLL imported by ordinal alone still
    // appears, with an empty list.
    std::vector<std::string>& names = functions[text(Offset(name), "an unterminated DLL name")];
    // The lookup table, or the address table when a linker left the lookup table out.
    const uint32_t table = U32(at) != 0 ? U32(at) : U32(at + 16);
    for (size_t entry = Offset(table);; entry += entrySize) {
      const uint32_t low = U32(entry), high = wide_ ? U32(entry + 4) : 0;
      if (low == 0 && high == 0) break;
      // The top bit of an entry marks an ordinal. In a 64-bit entry that bit is in the upper half.
      const bool byOrdinal = wide_ ? (high & 0x80000000u) != 0 : (low & 0x80000000u) != 0;
      // The address leads to a 2-byte hint with the name behind it, hence the 2.
      if (!byOrdinal) names.push_back(text(Offset(low & 0x7FFFFFFFu) + 2, "an unterminated function name"));
    }
  }
  return functions;
}

std::optional<std::string> File::Resource(uint32_t type, uint32_t name) const {
  if (!resourceRva_) return std::nullopt;
  const size_t root = Offset(resourceRva_);
  // Each level: the entry with this id, or the first one when any will do (the language).
  auto enter = [&](size_t directory, std::optional<uint32_t> id) -> std::optional<uint32_t> {
    // Entries with a text name come first, then those with a number. Both are walked, and the
    // key's top bit rules out the named ones when a number is sought.
    const size_t count = size_t{U16(directory + 12)} + U16(directory + 14);
    for (size_t i = 0; i < count; ++i) {
      const size_t entry = directory + 16 + 8 * i;
      const uint32_t key = U32(entry);
      if (!id || (!(key & 0x80000000u) && key == *id)) return U32(entry + 4);
    }
    return std::nullopt;
  };
  std::optional<uint32_t> next = enter(root, type);
  // The top bit says that the entry leads to another directory, as type and name must; the
  // language must lead to data. The other bits count from the root: 0x80000018 means root + 0x18.
  if (!next || !(*next & 0x80000000u)) return std::nullopt;
  next = enter(root + (*next & 0x7FFFFFFFu), name);
  if (!next || !(*next & 0x80000000u)) return std::nullopt;
  next = enter(root + (*next & 0x7FFFFFFFu), std::nullopt);
  if (!next || (*next & 0x80000000u)) return std::nullopt;
  const size_t leaf = root + *next;
  // Unlike the directory offsets, the data's position is an image address and has to go through
  // Offset.
  const size_t data = Offset(U32(leaf));
  const uint32_t size = U32(leaf + 4);
  if (data + size > bytes_.size()) Broken("a resource past the end");
  return bytes_.substr(data, size);
}

namespace {

// One node of a version resource: length, value length, type, key, value, children.
struct Node {
  std::u16string key;
  // Positions in the resource's data, not in the node; end is the first byte after the node.
  size_t value = 0, valueBytes = 0, children = 0, end = 0;
};

class VersionReader {
 public:
  explicit VersionReader(std::string data) : data_(std::move(data)) {}

  Node Read(size_t at, size_t limit) const {
    Node node;
    const uint16_t length = U16(at), valueLength = U16(at + 2), type = U16(at + 4);
    if (length < 6 || at + length > limit) throw std::runtime_error("a version node out of its bounds");
    node.end = at + length;
    size_t p = at + 6;
    node.key = Text(p, node.end);
    // The key's closing zero is counted, then the value is aligned. "VS_VERSION_INFO" has 15
    // characters: 6 + 2 * 16 = 38, so its value starts at 40.
    p = Align4(p + 2 * (node.key.size() + 1));
    node.value = p;
    // Text values give their length in UTF-16 units, binary ones in bytes.
    node.valueBytes = type == 1 ? 2 * size_t{valueLength} : valueLength;
    // The clamp keeps the children from starting far beyond a node whose stated value length is
    // too large.
    node.children = Align4(std::min(p + node.valueBytes, node.end));
    return node;
  }
  template <class Each>
  void Children(const Node& node, Each each) const {
    for (size_t at = node.children; at + 6 <= node.end; at = Align4(at + U16(at))) {
      // Zero padding after the last child ends the list here; Read would throw on its length.
      if (U16(at) == 0) break;
      each(Read(at, node.end));
    }
  }
  std::u16string Text(size_t at, size_t limit) const {
    std::u16string text;
    for (; at + 2 <= limit && U16(at) != 0; at += 2) text.push_back(static_cast<char16_t>(U16(at)));
    return text;
  }
  uint16_t U16(size_t at) const {
    if (at + 2 > data_.size()) throw std::runtime_error("a version resource cut short");
    return static_cast<uint16_t>(static_cast<uint8_t>(data_[at]) | static_cast<uint8_t>(data_[at + 1]) << 8);
  }
  uint32_t U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
  size_t Size() const { return data_.size(); }

 private:
  std::string data_;
};

}  // namespace

VersionInfo File::Version() const {
  std::optional<std::string> data = Resource(16, 1);  // RT_VERSION, VS_VERSION_INFO
  if (!data) throw std::runtime_error("no version resource");
  VersionReader reader(*data);
  const Node root = reader.Read(0, reader.Size());
  // The size is tested before the signature is read: 52 bytes is the whole fixed block, which
  // covers the fields taken below.
  if (root.key != u"VS_VERSION_INFO" || root.valueBytes < 52 || reader.U32(root.value) != 0xFEEF04BDu)
    throw std::runtime_error("no fixed file information");
  VersionInfo info;
  info.fileVersionMS = reader.U32(root.value + 8);
  info.fileVersionLS = reader.U32(root.value + 12);
  info.productVersionMS = reader.U32(root.value + 16);
  info.productVersionLS = reader.U32(root.value + 20);
  reader.Children(root, [&](const Node& block) {
    if (block.key == u"StringFileInfo") {
      reader.Children(block, [&](const Node& table) {
        auto& values = info.strings[table.key];
        reader.Children(table, [&](const Node& value) {
          values[value.key] = reader.Text(value.value, value.value + value.valueBytes);
        });
      });
    } else if (block.key == u"VarFileInfo") {
      reader.Children(block, [&](const Node& var) {
        if (var.key != u"Translation") return;
        // Pairs of language and code page: the bytes 19 04 E3 04 give 0x0419 and 1251. An
        // incomplete last pair is left out.
        for (size_t at = var.value; at + 4 <= var.value + var.valueBytes; at += 4)
          info.translations.emplace_back(reader.U16(at), reader.U16(at + 2));
      });
    }
  });
  return info;
}

}  // namespace pe
