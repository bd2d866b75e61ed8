#include "installer/OneInstaller.h"

#include "win32/Text.h"

#include <windows.h>

namespace install {

namespace {

constexpr wchar_t kMutexName[] = L"Global\\Zembrook.Quorlane.Tamberly";
// The class of the window that carries the taskbar button (win32/App.cpp), which owns the pages.
constexpr wchar_t kTaskbarClass[] = L"ApplicationWindow";

}  // namespace

bool OneInstaller::Take() {
  mutex_ = win::Kernel(CreateMutexW(nullptr, FALSE, kMutexName));
  const DWORD error = GetLastError();
  if (!mutex_) return false;  // ERROR_ACCESS_DENIED: it exists, made by an account we cannot open
  if (error == ERROR_ALREADY_EXISTS) {
    mutex_.Reset();
    return false;
  }
  return true;
}

bool BringRunningInstallerToFront(const std::string& title) {
  const std::wstring caption = win::Wide(title);
  for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, kTaskbarClass, caption.c_str()));) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) continue;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    // The page it shows, or the box over that page.
    HWND shown = GetLastActivePopup(window);
    SetForegroundWindow(shown ? shown : window);
    return true;
  }
  return false;
}

}  // namespace install
