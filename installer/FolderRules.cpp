#include "installer/FolderRules.h"

#include <algorithm>
#include <stdexcept>

#include "text/Paths.h"

namespace folder_rules {

std::string ComposeProgramFolder(const std::string& openFolder, const std::string& name) {
  std::string dir = openFolder + "\\" + name;
  // "c:\" and "Quorlane" first give "c:\\Quorlane", then "c:\Quorlane". The name is not checked:
  // an empty one leaves "c:\Temp\" with its trailing backslash.
  size_t pair = dir.find("\\\\");
  if (pair != std::string::npos) dir.erase(pair, 1);
  return dir;
}

uint32_t FreeMegabytes(uint32_t sectorsPerCluster, uint32_t bytesPerSector, uint32_t freeClusters) {
  // Two 32-bit factors always fit 64 bits; the third may not, so it is checked.
  uint64_t perCluster = uint64_t{sectorsPerCluster} * bytesPerSector;
  uint64_t bytes;
  if (__builtin_mul_overflow(perCluster, uint64_t{freeClusters}, &bytes))
    throw std::overflow_error("free space out of range");
  // For example, 8 sectors of 512 bytes make 4096 per cluster; 2621440 free clusters are
  // 10737418240 bytes, which gives 10240.
  uint64_t megabytes = bytes >> 20;
  // The shifted value can still have up to 44 bits, so it is checked before the cast could cut it.
  if (megabytes > UINT32_MAX) throw std::overflow_error("free space out of range");
  return static_cast<uint32_t>(megabytes);
}

std::string FreeSpaceText(const std::string& root, uint32_t megabytes) {
  return " На диске " + root + " свободно: " + std::to_string(megabytes) +
         " Mb Требуется для программы: 1 Mb";
}

// Works in place because a letter and its lower case take the same number of bytes. The Cyrillic
// capitals handled here start with D0, while their small letters are split between D0 and D1,
// hence the three ranges: Ё D0 81 becomes D1 91, А D0 90 becomes D0 B0, Р D0 A0 becomes D1 80.
std::string LowerUtf8(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xD0 && i + 1 < out.size()) {
      unsigned char d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0x80 && d <= 0x8F) {  // Ѐ..Џ (Ё among them) -> ѐ..џ
        out[i] = static_cast<char>(0xD1);
        out[i + 1] = static_cast<char>(d + 0x10);
      } else if (d >= 0x90 && d <= 0x9F) {  // А..П -> а..п
        out[i + 1] = static_cast<char>(d + 0x20);
      } else if (d >= 0xA0 && d <= 0xAF) {  // Р..Я -> р..я
        out[i] = static_cast<char>(0xD1);
        out[i + 1] = static_cast<char>(d - 0x20);
      }
      // Steps over the second byte of the pair, changed or not; a lone D0 at the end never gets
      // here.
      ++i;
    }
  }
  return out;
}

std::string DriveLine(char letter, DriveKind kind, const std::string& labelOrRemote) {
  std::string line = LowerUtf8(std::string(1, letter)) + ":";
  switch (kind) {
    case DriveKind::Fixed:
    case DriveKind::CdRom:
    case DriveKind::RamDisk:
      // An empty label still gets its brackets: "c: []".
      line += " [" + LowerUtf8(labelOrRemote) + "]";
      break;
    case DriveKind::Remote:
      line += " " + LowerUtf8(labelOrRemote);
      break;
    case DriveKind::Removable:
      break;
  }
  return line;
}

namespace {

// The folder list and the label show a path as typed: a slash there is part of a name.
void SplitPath(const std::string& path, std::string* root, std::vector<std::string>* names) {
  paths::PathParts<std::string> parts = paths::Split(path);
  *root = std::move(parts.root);
  *names = std::move(parts.names);
}

// Joins names from up to, but not including, to. The first one gets no separator because a root
// already ends with a backslash; an empty range gives the root alone.
std::string Join(const std::string& root, const std::vector<std::string>& names, size_t from,
                 size_t to) {
  std::string out = root;
  for (size_t i = from; i < to; ++i) {
    if (i > from) out += "\\";
    out += names[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> FolderLines(const std::string& openFolder, std::vector<std::string> subfolders,
                                     size_t* levelCount) {
  std::string root;
  std::vector<std::string> names;
  SplitPath(openFolder, &root, &names);
  std::vector<std::string> lines;
  if (!root.empty()) lines.push_back(root);
  lines.insert(lines.end(), names.begin(), names.end());
  *levelCount = lines.size();
  // Compares the lowered bytes, so Latin names come before Cyrillic ones and ё comes after я.
  // Names that differ only in case have no fixed order between them.
  std::sort(subfolders.begin(), subfolders.end(), [](const std::string& a, const std::string& b) {
    return LowerUtf8(a) < LowerUtf8(b);
  });
  lines.insert(lines.end(), subfolders.begin(), subfolders.end());
  return lines;
}

std::string FolderAtLine(const std::string& openFolder, const std::vector<std::string>& lines,
                         size_t levelCount, size_t line) {
  std::string root;
  std::vector<std::string> names;
  SplitPath(openFolder, &root, &names);
  if (line >= levelCount) {
    std::string base = Join(root, names, 0, names.size());
    return base.empty() ? lines.at(line) : paths::Join(base, lines.at(line));
  }
  size_t depth = root.empty() ? line + 1 : line;  // names kept below the chosen level
  return Join(root, names, 0, depth);
}

std::string ShortenPath(const std::string& path, int maxWidth,
                        const std::function<int(const std::string&)>& width) {
  if (width(path) <= maxWidth) return path;
  std::string root;
  std::vector<std::string> names;
  SplitPath(path, &root, &names);
  std::string candidate = path;
  // C:\Users\Quorlane\Docs is tried as C:\...\Quorlane\Docs, then as C:\...\Docs. A path with a
  // single name skips the loop and comes back whole, even if too wide.
  for (size_t from = 1; from < names.size(); ++from) {
    candidate = root + "...\\" + Join("", names, from, names.size());
    if (width(candidate) <= maxWidth) return candidate;
  }
  return candidate;
}

}  // namespace folder_rules
