// The files that an installation wrote into the program folder, each with the SHA-256 of what it
// wrote, as the record keeps them: a removal deletes, and a later installation replaces without
// asking, only a file that is still exactly what was written. Plain C++: the digests are made on
// Windows and handed in as text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace written_files {

struct File {
  std::string name;    // a plain file name, no folder
  std::string sha256;  // 64 hexadecimal digits in lower case
};

// The record's value: one string for each file (a REG_MULTI_SZ), "<64 hex digits> <name>", the
// form that sha256sum prints with one blank.
std::vector<std::string> Entries(const std::vector<File>& files);
// Reads the strings back; nullopt when any of them is not of that form, or names a path rather
// than a file, or a name twice: a list that cannot be read vouches for no file.
std::optional<std::vector<File>> Parse(const std::vector<std::string>& entries);

// The file of that name (names compared as Windows compares them, letters of either case), or
// nullptr.
const File* Find(const std::vector<File>& files, const std::string& name);

// Hexadecimal digits in lower case.
std::string Hex(const unsigned char* bytes, size_t size);

}  // namespace written_files
