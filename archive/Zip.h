// The payload's archive: a standard ZIP archive (deflate) placed right after the extraction
// program, so that any archive tool can list it. The packer writes it at build time and the
// extraction program reads it back; both use this code, which knows nothing of Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zip {

struct File {
  std::string name;  // UTF-8, a plain file name
  std::string data;
};

// A name that can only land in the folder it is unpacked into: no folder parts, no drive, no
// stream, no reserved device name, nothing that Windows would silently alter (a trailing dot
// or blank).
bool IsPlainName(std::string_view name);

// The archive of `files`, in their order. `offset` is the number of bytes that will stand
// before the archive in its file (the extraction program); offsets inside the archive count
// from the start of that file, as archive tools expect of a self-extracting program. With an
// alignment, the archive's comment (blanks) makes offset + its size a multiple of it.
std::string Pack(const std::vector<File>& files, size_t offset = 0, size_t alignment = 1);

// Finds the archive at the end of `image` (an archive, or a program with one appended),
// checks every length, offset, name, size and CRC, and only then fills `files`.
// Returns the empty text on success, otherwise what is wrong, for the user.
std::string Unpack(std::string_view image, std::vector<File>& files);

}  // namespace zip
