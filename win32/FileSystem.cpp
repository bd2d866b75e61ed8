#include "win32/FileSystem.h"

#include "win32/Busy.h"
#include "win32/Text.h"

namespace win {

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool IsReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return {};
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);  // n counts the terminating zero when the buffer was short
  }
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) && SameFile(first, second);
}

std::wstring OwnProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A name cut to the buffer fills it whole (and may lack its zero): only a shorter one is complete.
    if (n < path.size() || path.size() >= kLongestPath) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2 > kLongestPath ? kLongestPath : path.size() * 2);
  }
}

std::wstring TempFolder() {
  std::wstring temp(kLongestPath, L'\0');
  const DWORD n = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  temp.resize(n < temp.size() ? n : 0);
  if (!temp.empty() && temp.back() != L'\\') temp += L'\\';
  return temp;
}

bool RetryWhileHeld(const std::wstring& path, const std::function<bool()>& attempt,
                    const std::function<void(DWORD)>& wait) {
  return RetryWhileBusy(attempt, wait, [&](DWORD error) { return IsBusyError(error) && !IsReadOnly(path); });
}

bool WriteConsoleText(HANDLE h, std::string_view utf8) {
  // A file or a pipe refuses WriteConsoleW without taking anything.
  const std::wstring wide = Wide(utf8);
  DWORD written = 0;
  return WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != FALSE;
}

}  // namespace win
