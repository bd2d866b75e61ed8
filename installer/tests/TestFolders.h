// Folders that a test needs before the installer sees them; the installer itself makes its
// program folder through install::HeldFolder, with the rights of Program Files.
#pragma once

#include <windows.h>

#include <string>

#include "installer/InstallSteps.h"
#include "text/Paths.h"
#include "win32/Text.h"

namespace install {

// Makes folder and every missing parent, outermost first. False when it still does not exist.
inline bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  if (FolderExists(folder)) return true;
  const std::string trimmed = paths::TrimTrailingSeparators(folder);
  const size_t cut = trimmed.find_last_of("\\/");
  if (cut != std::string::npos && cut > 0) {
    std::string parent = trimmed.substr(0, cut);
    if (parent.size() == 2 && parent[1] == ':') parent += "\\";
    if (parent != trimmed && !FolderExists(parent)) MakeFolders(parent);
  }
  CreateDirectoryW(win::Wide(trimmed).c_str(), nullptr);
  return FolderExists(folder);
}

}  // namespace install
