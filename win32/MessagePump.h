// How a thread that owns windows takes its messages: the one dispatcher, which gives Tab, arrows,
// Enter and Esc their dialog meaning, and the one wait that keeps the windows painted and
// answering while the thread waits for an object or for time to pass (a window that does not take
// its messages for seconds is "not responding" to Windows).
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>

namespace win {

// Hands one message to its window; keys move between the controls of its top-level window as in
// a dialog.
void Dispatch(MSG& msg);

// Takes every message waiting on this thread and dispatches it. A WM_QUIT goes to onQuit with its
// code instead; onQuit returns whether to stop taking there. A message that refused says no window
// is to get (input during a procedure) is thrown away.
void DispatchWaiting(const std::function<bool(int code)>& onQuit,
                     const std::function<bool(const MSG&)>& refused = nullptr);

// Waits until one of objects is signalled, at most timeoutMs, and calls takeMessages whenever
// messages come meanwhile. The index of the object signalled, or nothing when the time ran out
// or the wait failed.
std::optional<size_t> WaitAnswering(std::span<const HANDLE> objects, unsigned long timeoutMs,
                                    const std::function<void()>& takeMessages);

}  // namespace win
