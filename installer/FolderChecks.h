// What the procedures check of a program folder before they write or delete anything in it: its
// path (installer/FolderPlace.h, with what only the file system can tell), and who besides the
// administrators could change it or a folder above it (installer/FolderRights.h), read through
// the handles that the installation holds.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "installer/FolderPlace.h"

namespace install {

// The Program Files folder that this process sees, the place the refusals name.
std::string ProgramFilesFolder();
// The machine's Windows and Program Files folders, and the longest name written into the folder.
folder_place::Places MachinePlaces();

// The path rules, and then what the file system tells of the folders that exist: one named by
// its 8.3 short name, a drive that is a network's.
folder_place::Check CheckFolderPath(const std::string& typed);
// The refusal for a path that fails.
std::string PathRefusal(const folder_place::Check& check, const std::string& typed);

// A folder of the program folder's path, held by the installation; the handle has READ_CONTROL.
struct HeldPathFolder {
  HANDLE handle;
  std::wstring path;
};

// Judges the drive's root of programFolder and the held folders, outermost first; the last is the program folder
// itself when programFolderExists, else a folder above where it is to be made. "" when every one
// passes, else the refusal, which names the folder and why.
std::string RightsRefusal(const std::vector<HeldPathFolder>& held, bool programFolderExists,
                          const std::string& programFolder);

// A folder's owner and DACL as SDDL. The program always reads the real descriptor through the
// handle; a test build may hand the rule descriptors of its own, which Wine cannot keep.
using DescriptorReader = std::function<std::string(HANDLE folder, const std::wstring& path)>;
void UseDescriptorReader(DescriptorReader reader);

}  // namespace install
