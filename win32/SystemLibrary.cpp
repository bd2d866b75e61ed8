#include "win32/SystemLibrary.h"

#include <string>

namespace win {

HMODULE LoadSystemLibrary(const wchar_t* dll) {
  if (HMODULE loaded = GetModuleHandleW(dll)) return loaded;
  // The search flags need the update that brought AddDllDirectory to Windows 7; without it they
  // are refused, and the full path does the same.
  if (GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory"))
    return LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  std::wstring path(MAX_PATH, L'\0');
  const UINT n = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
  if (n == 0 || n >= path.size()) return nullptr;
  path.resize(n);
  return LoadLibraryExW((path + L"\\" + dll).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace win
