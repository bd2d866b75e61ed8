#include "installer/ModalWait.h"

#include "win32/MessagePump.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

namespace install {

namespace {

ModalWait* gWait = nullptr;          // the one up on the UI thread, if any
std::optional<int> gHeldQuit;        // a request to end that came during a procedure

bool IsInput(UINT msg) {
  return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) ||
         (msg >= WM_NCMOUSEMOVE && msg <= WM_NCXBUTTONDBLCLK) || msg == BM_CLICK;
}

// Input, and what stands for it (a posted click, a close or a system command to a window that
// refuses input), is not for a window while a procedure runs.
bool Refused(const MSG& msg) {
  if (IsInput(msg.message)) return true;
  if (msg.message != WM_CLOSE && msg.message != WM_SYSCOMMAND) return false;
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  return root && !IsWindowEnabled(root);
}

void DispatchWaiting() {
  win::DispatchWaiting(
      [](int code) {
        gHeldQuit = code;
        return false;
      },
      [](const MSG& msg) { return gWait ? Refused(msg) : IsInput(msg.message); });
  if (!gWait && gHeldQuit) {
    PostQuitMessage(*gHeldQuit);
    gHeldQuit.reset();
  }
}

void DropInput() {
  MSG msg;
  for (auto range : {std::pair<UINT, UINT>{WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST},
                     {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}, {BM_CLICK, BM_CLICK}})
    while (PeekMessageW(&msg, nullptr, range.first, range.second, PM_REMOVE)) {
    }
}

BOOL CALLBACK CollectEnabled(HWND window, LPARAM list) {
  if (IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// The wait cursor over every window of ours, disabled ones included (they would show the
// class's arrow).
LRESULT CALLBACK BusyCursor(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (msg == WM_SETCURSOR) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return TRUE;
  }
  return DefSubclassProc(window, msg, wParam, lParam);
}
constexpr UINT_PTR kBusyCursorId = 0x5142;

}  // namespace

ModalWait::ModalWait() : focus_(GetFocus()), active_(GetActiveWindow()) {
  gWait = this;
  HoldWindows();
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

ModalWait::~ModalWait() {
  DropInput();  // what was clicked or typed during the procedure never runs afterwards
  for (HWND window : disabled_) {
    RemoveWindowSubclass(window, BusyCursor, kBusyCursorId);
    EnableWindow(window, TRUE);
  }
  gWait = nullptr;
  // Disabling took the keyboard focus away, and the payload's console the activation: the page
  // and the button that started us get them back.
  if (focus_ && IsWindow(focus_) && IsWindowVisible(focus_)) {
    HWND page = GetAncestor(focus_, GA_ROOT);
    if (page == active_ && GetActiveWindow() != page) SetForegroundWindow(page);
    if (GetActiveWindow() == page && GetFocus() != focus_) SetFocus(focus_);
  }
  POINT at;
  if (GetCursorPos(&at)) SetCursorPos(at.x, at.y);  // the window under the mouse sets its own again
  if (gHeldQuit) {
    PostQuitMessage(*gHeldQuit);
    gHeldQuit.reset();
  }
}

bool ModalWait::InProgress() { return gWait != nullptr; }

void ModalWait::HoldWindows() {
  if (!gWait) return;
  std::vector<HWND> enabled;
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&enabled));
  for (HWND window : enabled) {
    EnableWindow(window, FALSE);
    auto& held = gWait->disabled_;
    if (std::find(held.begin(), held.end(), window) == held.end()) {
      held.push_back(window);
      SetWindowSubclass(window, BusyCursor, kBusyCursorId, 0);
    }
  }
}

bool WaitAnswering(HANDLE object, unsigned long timeoutMs) {
  // The time counts from the call: what is waiting already is taken within it.
  const ULONGLONG start = GetTickCount64();
  DispatchWaiting();
  const ULONGLONG spent = GetTickCount64() - start;
  const unsigned long left = spent >= timeoutMs ? 0 : static_cast<unsigned long>(timeoutMs - spent);
  const bool signalled =
      win::WaitAnswering(object ? std::span<const HANDLE>(&object, 1) : std::span<const HANDLE>(), left,
                         DispatchWaiting)
          .has_value();
  DispatchWaiting();
  return signalled;
}

void Pause(unsigned long ms) { WaitAnswering(nullptr, ms); }

}  // namespace install
