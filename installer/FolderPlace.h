// Where the program folder may be, judged from its path before anything is made. Plain C++.
//
// Windows reads some paths otherwise than they are typed: it drops a dot or a blank at a
// component's end, takes \\?\ and \\.\ paths past its own rules, names devices CON or NUL in any
// folder, and cuts off a path past its length limit. A folder checked under one name and written
// under another is not the folder checked, so such a path is refused with what is wrong with it.
// A drive's root, the Windows folder and what is in it, and a Program Files folder itself are
// shared by everything on the machine and are refused as the program folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace folder_place {

// The longest path of a file that Windows takes without the \\?\ form, in UTF-16 units
// (MAX_PATH less its terminating zero).
inline constexpr size_t kLongestFilePath = 259;

struct Places {
  std::string windows;                    // the Windows folder
  std::vector<std::string> programFiles;  // every Program Files folder of the machine
  size_t longestFileName = 0;             // in UTF-16 units: of every file written into the folder
};

struct Check {
  enum class Problem {
    None,
    NotFullPath,         // no drive's full path
    NetworkPath,         // \\server\share: another machine's rights, not ours
    DevicePath,          // \\?\, \\.\ or \??\ in front
    TrailingDotOrBlank,  // a component that Windows would cut short
    ForbiddenCharacter,  // < > : " | ? * or a control character in a component
    DeviceName,          // CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension
    ShortName,           // an existing folder named by its 8.3 short name (told by the file system)
    TooLong,             // a program file's path would pass kLongestFilePath
    DriveRoot,
    WindowsFolder,       // the Windows folder or a folder inside it
    ProgramFilesFolder,  // a Program Files folder itself (a folder inside one is fine)
  };
  Problem problem = Problem::None;
  std::string folder;     // the path as it will be used: slashes turned, repeated and trailing backslashes gone
  std::string component;  // the component at fault, where one is
  bool Ok() const { return problem == Problem::None; }
};

// The path's length as Windows counts it: UTF-16 units of the UTF-8 text.
size_t Utf16Length(const std::string& utf8);

Check CheckProgramFolder(const std::string& typed, const Places& places);

// The refusal in the user's words, naming the path; programFiles is where to choose instead.
std::string ProblemText(const Check& check, const std::string& typed, const std::string& programFiles);

}  // namespace folder_place
