#include "installer/InstallSteps.h"

#include "text/Paths.h"
#include "win32/Handles.h"
#include "win32/Text.h"

namespace install {

std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  win::Find find(FindFirstFileW(win::Wide(paths::Join(folder, "*.*")).c_str(), &found));
  if (!find) return names;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY)) continue;
    names.push_back(win::Utf8(found.cFileName));
  } while (FindNextFileW(find.Get(), &found));
  return names;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(win::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(win::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace install
