// The file system's answers that both programs ask for: full paths, whether two handles are one
// file, the program's own file, the temporary folder, the retry for files held a moment, and text
// for a console. UTF-16 here, at the Win32 edge.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace win {

// The longest path Windows takes (the \\?\ form), in UTF-16 units with its terminating zero: room
// for any answer of a function that writes a path into a buffer of ours.
inline constexpr DWORD kLongestPath = 32768;

// An error that says there is nothing at that path (no such file, or no such folder on the way).
bool IsMissing(DWORD error);

// Whether a file (or folder) of that name exists and is marked read-only.
bool IsReadOnly(const std::wstring& path);

// The full path that the system makes of path against the current folder and drive (GetFullPathNameW:
// . and .. resolved, slashes turned into backslashes). Empty, with the last error set, on failure.
std::wstring FullPath(const std::wstring& path);

// The same volume and the same file index: one file, whatever names or links led to it.
bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b);
bool SameFile(HANDLE a, HANDLE b);  // false when either cannot be asked

// The running program's own file, as Windows started it. Empty, with the last error set, on failure.
std::wstring OwnProgramPath();

// This user's temporary folder with its trailing backslash; empty when Windows names none.
std::wstring TempFolder();

// Tries an operation on path again while another program holds the file for a moment (a virus
// scanner or an indexer opens new files; see win32/Busy.h), waiting with wait between tries (Sleep
// when none is given). A read-only file gives the same error as a held one, but time does not
// change it: it is refused at once. The last error is the last attempt's when it returns false.
bool RetryWhileHeld(const std::wstring& path, const std::function<bool()>& attempt,
                    const std::function<void(DWORD)>& wait = nullptr);

// Writes UTF-8 text to a console as its characters; false (nothing written) when h is no console,
// for the caller to write the bytes as they are.
bool WriteConsoleText(HANDLE h, std::string_view utf8);

}  // namespace win
