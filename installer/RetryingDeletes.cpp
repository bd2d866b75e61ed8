#include "installer/InstallSteps.h"

#include "installer/ModalWait.h"
#include "win32/FileSystem.h"
#include "win32/Text.h"

namespace install {

bool DeleteRetrying(const std::string& path) {
  const std::wstring wide = win::Wide(path);
  // A file that is not there is as deleted as one can be.
  return win::RetryWhileHeld(wide, [&] { return DeleteFileW(wide.c_str()) != FALSE; }, Pause) ||
         win::IsMissing(GetLastError());
}

bool RemoveFolderRetrying(const std::string& path) {
  const std::wstring wide = win::Wide(path);
  return win::RetryWhileHeld(wide, [&] { return RemoveDirectoryW(wide.c_str()) != FALSE; }, Pause);
}

bool DeleteAtRestart(const std::string& path) {
  return MoveFileExW(win::Wide(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

}  // namespace install
