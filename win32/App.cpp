#include "win32/App.h"

#include "win32/Dialogs.h"
#include "win32/FileSystem.h"
#include "win32/MessagePump.h"
#include "win32/Text.h"

#include <commctrl.h>

#include <exception>
#include <stdexcept>

namespace win {

namespace {
constexpr wchar_t kTaskbarClass[] = L"ApplicationWindow";
constexpr UINT kActivateInFront = WM_APP + 100;

// The window the user last worked in among those owned, directly or through a page, by owner.
HWND InFront(HWND owner) {
  HWND window = owner;
  for (int depth = 0; depth < 8; ++depth) {  // a page, then its message box: never deep
    HWND popup = GetLastActivePopup(window);
    if (!popup || popup == window || !IsWindowVisible(popup)) break;
    window = popup;
  }
  return window;
}
}  // namespace

Application::Application(const LayerTexts& texts) : texts_(texts) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
}

Application::~Application() {
  if (taskbarWindow_) DestroyWindow(taskbarWindow_);
}

void Application::SetTitle(std::string title) {
  title_ = std::move(title);
  if (taskbarWindow_) SetWindowTextW(taskbarWindow_, Wide(title_).c_str());
}

void Application::MakeTaskbarWindow() {
  if (taskbarWindow_) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (!GetClassInfoExW(instance, kTaskbarClass, &wc)) {
    wc.lpfnWndProc = TaskbarProc;
    wc.hInstance = instance;
    wc.lpszClassName = kTaskbarClass;
    wc.hIcon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    RegisterClassExW(&wc);
  }
  // No caption and no size, so nothing of it is ever seen but its taskbar button; the system
  // menu and the minimise box let the button's menu and a click minimise it.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const DWORD style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
  taskbarWindow_ = CreateWindowExW(0, kTaskbarClass, Wide(title_).c_str(), style, (work.left + work.right) / 2,
                                   (work.top + work.bottom) / 2, 0, 0, nullptr, nullptr, instance, this);
  if (!taskbarWindow_)
    throw std::runtime_error(texts_.cannotMakeWindow(ErrorText(GetLastError())));
}

LRESULT CALLBACK Application::TaskbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE)
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  auto* self = reinterpret_cast<Application*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self || msg == WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->taskbarWindow_ = nullptr;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  return self->TaskbarMessage(msg, wParam, lParam);
}

LRESULT Application::TaskbarMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND self = taskbarWindow_;
  switch (msg) {
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: {
          // Windows hides the pages of a minimised owner itself; doing it here as well keeps
          // every system alike, and hidden pages stay hidden when they come back.
          minimisedFrom_ = InFront(self);
          ShowOwnedPopups(self, FALSE);
          const LRESULT result = DefWindowProcW(self, msg, wParam, lParam);
          return result;
        }
        case SC_RESTORE: {
          const LRESULT result = DefWindowProcW(self, msg, wParam, lParam);
          ShowOwnedPopups(self, TRUE);
          PostMessageW(self, kActivateInFront, 0, 0);
          return result;
        }
        case SC_CLOSE:
          Terminate();
          return 0;
        default:
          break;
      }
      break;
    case WM_ACTIVATE:
      // The button activates this window, which shows nothing: the page in front takes over.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) PostMessageW(self, kActivateInFront, 0, 0);
      return 0;
    case kActivateInFront: {
      if (IsIconic(self) || GetActiveWindow() != self) return 0;
      HWND front = minimisedFrom_ && IsWindow(minimisedFrom_) && IsWindowVisible(minimisedFrom_) ? minimisedFrom_
                                                                                               : InFront(self);
      minimisedFrom_ = nullptr;
      if (front != self) SetActiveWindow(front);
      return 0;
    }
    case WM_CLOSE:
      Terminate();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(self, msg, wParam, lParam);
}

std::string Application::ExeName() { return Utf8(OwnProgramPath()); }

int Application::Run(HWND mainWindow) {
  mainWindow_ = mainWindow;
  if (taskbarWindow_) ShowWindow(taskbarWindow_, SW_SHOWNA);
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
  DispatchWaiting([this](int) { return terminated_ = true; });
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
      ShowError(texts_.unexpectedError);
    }
  } catch (...) {  // no memory left even for the box: nothing more can be said
  }
}

}  // namespace win
