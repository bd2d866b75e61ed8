// The installer's steps that touch the system but show nothing: the desktop folder, the shell
// link, the payload resource, the payload process and the folder listing. UTF-8 paths.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace install {

// The file-system path of a shell folder with one trailing backslash, or "" when the shell
// has none: selector 0 is the current user's desktop, anything else the all-users programs menu.
std::string GetSpecialFolderPath(HWND owner, int selector);

// Writes a shell link; false when a setting was refused or the link could not be saved.
// Throws when the shell's link object cannot be made.
bool CreateShortcut(const std::string& target, const std::string& linkFile,
                    const std::string& workingDirectory, const std::string& arguments,
                    const std::string& iconFile, int iconIndex);

// Saves a resource of this program into fileName, replacing any file there. Throws when the
// resource is missing or the file cannot be written in full.
void ExtractResourceToFile(const std::string& resourceType, const std::string& resourceName,
                           const std::string& fileName);

// Starts program in its own console with folder as its current directory and waits for it,
// at most timeoutMs. started is false when it could not be started at all.
struct ProcessResult {
  bool started = false;
  bool finished = false;
  unsigned long exitCode = 0;
};
ProcessResult RunAndWait(const std::string& program, const std::string& folder, unsigned long timeoutMs);

// Names of the plain files in folder (hidden and system ones too; no folders), in the order
// the file system gives them. A missing folder gives none.
std::vector<std::string> ListFiles(const std::string& folder);

bool FileExists(const std::string& path);    // a file, not a folder
bool FolderExists(const std::string& path);
// Makes folder and every missing parent, outermost first. False when it still does not exist.
bool MakeFolders(const std::string& folder);

}  // namespace install
