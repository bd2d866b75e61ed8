// The folder and name rules: the installer's target folder, the converter's proposed output
// name, and the payload's plain-name check, each against what its rule says.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "installer/FolderRules.h"
#include "archive/Zip.h"
#include "text/Names.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The open folder, a backslash, the name; the first doubled backslash loses one.
void TargetFolder(const std::string& folder, const std::string& name) {
  const std::string joined = folder + "\\" + name;
  std::string expected;
  bool merged = false;
  for (size_t i = 0; i < joined.size(); ++i) {
    if (!merged && i > 0 && joined[i] == '\\' && joined[i - 1] == '\\') {
      merged = true;
      continue;
    }
    expected += joined[i];
  }
  Check(folder_rules::ComposeProgramFolder(folder, name) == expected);
}

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// "_" before the name's last dot, or in front when it has none; the folder part stays.
void ProposedName(const std::string& path) {
  size_t nameStart = path.size();
  while (nameStart > 0 && !IsSeparator(path[nameStart - 1])) --nameStart;
  const std::string folder = path.substr(0, nameStart), name = path.substr(nameStart);
  size_t dot = name.find_last_of('.');
  std::string expectedName = dot == std::string::npos ? "_" + name
                                                       : name.substr(0, dot) + "_" + name.substr(dot);
  Check(names::FileNamePart(path) == name);
  Check(names::ProposeTargetName(name) == expectedName);
  Check(names::ProposeTargetPath(path) == folder + expectedName);
  // The folder part is the path before its last separator, which stays only to name a root:
  // at the start, after another separator, or when it is a drive's colon.
  if (nameStart > 0) {
    const size_t at = nameStart - 1;
    const bool root = at == 0 || path[at] == ':' || IsSeparator(path[at - 1]);
    Check(names::FolderPart(path) == path.substr(0, root ? nameStart : at));
  } else {
    Check(names::FolderPart(path).empty());
  }
}

// A name that lands in the folder it is unpacked into and that Windows takes as it is.
bool PlainByRule(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || std::string("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string::npos)
      return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  std::string stem = name.substr(0, name.find('.'));
  stem.erase(stem.find_last_not_of(' ') + 1);
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (stem == device) return false;
  for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "¹", "²", "³"})
    if (stem == std::string("COM") + digit || stem == std::string("LPT") + digit) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const std::string a = in.Text(300), b = in.Rest();
  TargetFolder(a, b);
  ProposedName(a + b);
  Check(zip::IsPlainName(b) == PlainByRule(b));
  Check(zip::IsPlainName(a) == PlainByRule(a));
  return 0;
}
