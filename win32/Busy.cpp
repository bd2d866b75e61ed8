#include "win32/Busy.h"

namespace win {

bool IsBusyError(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
}

bool RetryWhileBusy(const std::function<bool()>& attempt, const std::function<void(DWORD)>& wait,
                    const std::function<bool(DWORD)>& stillWorthTrying) {
  for (int i = 0;; ++i) {
    if (attempt()) return true;
    const DWORD error = GetLastError();
    if (i + 1 == kBusyTries || !(stillWorthTrying ? stillWorthTrying(error) : IsBusyError(error))) {
      SetLastError(error);
      return false;
    }
    if (wait)
      wait(kBusyWaitMs);
    else
      Sleep(kBusyWaitMs);
    SetLastError(error);
  }
}

}  // namespace win
