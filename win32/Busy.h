// Files that another program holds for a moment: a virus scanner or an indexer often opens a file
// that was just written, renamed or is about to be deleted. Both programs try such an operation
// again for a short while before they call it failed.
#pragma once

#include <windows.h>

#include <functional>

namespace win {

inline constexpr int kBusyTries = 10;
inline constexpr DWORD kBusyWaitMs = 200;

// An error that a holder of the file causes and that goes away when it lets go.
bool IsBusyError(DWORD code);

// Calls attempt (which returns false with the last error set on failure) until it succeeds, at
// most kBusyTries times. Between tries wait(kBusyWaitMs) passes the time: Sleep by default, or a
// pause that keeps windows painted. stillWorthTrying(error) decides whether a failure may go
// away; by default IsBusyError. The last error is the last attempt's when it returns false.
bool RetryWhileBusy(const std::function<bool()>& attempt,
                    const std::function<void(DWORD)>& wait = nullptr,
                    const std::function<bool(DWORD)>& stillWorthTrying = nullptr);

}  // namespace win
