/*
 * Turns the list of written files into record strings and back. Entries writes without checking,
 * while Parse tests each string and gives up the whole list at the first bad one. Parse also uses
 * Find, to refuse a repeated name.
 */
#include "installer/WrittenFiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "installer/FolderRules.h"

namespace written_files {

namespace {

constexpr size_t kDigits = 64;

bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The control character test comes first: a zero byte passed to strchr would match the
  // terminator.
  for (unsigned char c : name)
    if (c < 0x20 || std::strchr("\\/:<>\"|?*", c)) return false;
  return true;
}

std::string Lower(std::string text) { return folder_rules::LowerUtf8(text); }

}  // namespace

std::vector<std::string> Entries(const std::vector<File>& files) {
  std::vector<std::string> entries;
  for (const File& file : files) entries.push_back(file.sha256 + " " + file.name);
  return entries;
}

std::optional<std::vector<File>> Parse(const std::vector<std::string>& entries) {
  std::vector<File> files;
  for (const std::string& entry : entries) {
    // The shortest entry has 66 characters: 64 digits, the blank at index 64, a one-letter name at
    // 65.
    if (entry.size() < kDigits + 2 || entry[kDigits] != ' ') return std::nullopt;
    File file{entry.substr(kDigits + 1), entry.substr(0, kDigits)};
    for (char& c : file.sha256) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      // Same case as Hex gives, so digests compare as plain text.
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!IsPlainName(file.name) || Find(files, file.name)) return std::nullopt;
    files.push_back(std::move(file));
  }
  return files;
}

const File* Find(const std::vector<File>& files, const std::string& name) {
  const std::string wanted = Lower(name);
  const auto found =
      std::find_if(files.begin(), files.end(), [&](const File& file) { return Lower(file.name) == wanted; });
  // Points into the caller's vector and is valid only while that element stays in place.
  return found == files.end() ? nullptr : &*found;
}

std::string Hex(const unsigned char* bytes, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    // High half first: 0xA7 gives 'a' (10), then '7'.
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

}  // namespace written_files
