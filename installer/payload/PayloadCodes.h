// What the payload and the installer agree on: the payload's exit codes, which the installer
// words for the user, and the names of the payload's temporary files, which the installer
// removes when it has to end a payload that ran past its time.
#pragma once

#include <string>

namespace payload {

enum ExitCode : unsigned long {
  kUnpacked = 0,
  kUnreadable = 1,  // its own file could not be read
  kDamaged = 2,     // no archive, or a damaged one: nothing written
  kDiskFull = 3,
  kNotWritten = 4,  // a file that could not be written or put in place
  kNameTaken = 5,   // a program file's name is taken by a folder or a link: nothing written
  kNoMemory = 6,
};

// Every temporary file of the payload whose process id is `pid` is named
// TempPrefix(pid) + a number + ".tmp", in the folder it unpacks into.
inline std::wstring TempPrefix(unsigned long pid) { return L"~arxiv-" + std::to_wstring(pid) + L"-"; }
inline constexpr wchar_t kTempSuffix[] = L".tmp";

}  // namespace payload
