#include "win32/MessagePump.h"

namespace win {

void Dispatch(MSG& msg) {
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (root && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void DispatchWaiting(const std::function<bool(int code)>& onQuit, const std::function<bool(const MSG&)>& refused) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      if (onQuit(static_cast<int>(msg.wParam))) return;
      continue;
    }
    if (refused && refused(msg)) continue;
    Dispatch(msg);
  }
}

std::optional<size_t> WaitAnswering(std::span<const HANDLE> objects, unsigned long timeoutMs,
                                    const std::function<void()>& takeMessages) {
  const auto count = static_cast<DWORD>(objects.size());
  // The deadline holds however often messages wake the wait.
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    // MWMO_INPUTAVAILABLE: a message that came before the wait, and was only looked at, wakes it too.
    const DWORD woke = MsgWaitForMultipleObjectsEx(count, count ? objects.data() : nullptr, left, QS_ALLINPUT,
                                                   MWMO_INPUTAVAILABLE);
    if (woke < WAIT_OBJECT_0 + count) return woke - WAIT_OBJECT_0;
    if (woke == WAIT_TIMEOUT || woke == WAIT_FAILED) return std::nullopt;
    takeMessages();
  }
}

}  // namespace win
