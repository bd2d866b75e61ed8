// What the folder page asks of the machine's drives and folders. UTF-8 paths; drive roots are
// written like c:\ (the letter as given).
#pragma once

#include "installer/FolderRules.h"

#include <cstdint>
#include <string>
#include <vector>

namespace drives {

struct Drive {
  char letter;           // lower case
  folder_rules::DriveKind kind;
  std::string line;      // as the drive list shows it
};

// The logical drives in letter order, without those whose kind cannot be told or that have no
// root folder.
std::vector<Drive> ListDrives();

// The root of a drive letter: "c:\".
std::string Root(char letter);

// GetDriveType of a root (0 unknown, 1 no root folder, 3 fixed, ...).
unsigned DriveType(const std::string& root);

// Free megabytes of the drive holding root; false when the system cannot say. Throws
// std::overflow_error beyond 32 bits.
bool FreeMegabytes(const std::string& root, uint32_t* megabytes);

// The names of the folders directly inside folder (hidden and system ones left out), in the
// order the file system gives them. Throws std::runtime_error when the folder cannot be read.
std::vector<std::string> Subfolders(const std::string& folder);

// The folder the system keeps as a drive's current one, normally its root; the drive letter in
// upper case, without a trailing backslash but that of a root.
std::string DriveCurrentFolder(char letter);

// The process's current folder, in the same form.
std::string CurrentFolder();

// The folder that the folder page opens first: the current folder, unless that lies inside the
// Windows folder (an elevated program is often started in System32 by other launchers than
// Explorer), and then the folder holding the installer.
std::string StartFolder();

}  // namespace drives
