// The one way the tests read a whole file back.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Every byte of the file, or "<missing>" when it cannot be opened (a file that must not exist,
// or that was never written, compares unequal to any text a test expects of it). On Windows, give
// the path as UTF-16 (win::Wide): a narrow path is read in the ANSI code page there.
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace testsupport
