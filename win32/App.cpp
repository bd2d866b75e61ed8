#include "App.h"

#include "Dialogs.h"
#include "Text.h"

#include <commctrl.h>

#include <exception>

namespace win {

Application::Application() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
}

std::string Application::ExeName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      return Utf8(path);
    }
    path.resize(path.size() * 2);
  }
}

int Application::Run(HWND mainWindow) {
  mainWindow_ = mainWindow;
  ShowWindow(mainWindow, SW_SHOWNORMAL);
  UpdateWindow(mainWindow);
  MSG msg;
  while (!terminated_) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    Dispatch(msg);
  }
  return 0;
}

void Application::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    Dispatch(msg);
  }
}

void Application::Dispatch(MSG& msg) {
  // Tab, arrows, Enter and Esc move between controls as in a dialog.
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (root && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Application::ShowError(std::string_view text) const {
  // In front of the window the user works in: with several windows that need not be the main one.
  HWND owner = GetActiveWindow();
  if (!owner) owner = mainWindow_ && IsWindowVisible(mainWindow_) ? mainWindow_ : nullptr;
  ShowMessage(owner, text, Title(), MB_OK | MB_ICONERROR);
}

void Application::ShowCurrentException() const noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& e) {
      ShowError(e.what());
    } catch (...) {
      ShowError("Непредвиденная ошибка");
    }
  } catch (...) {  // no memory left even for the box: nothing more can be said
  }
}

}  // namespace win
