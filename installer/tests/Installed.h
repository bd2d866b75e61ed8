// What an installation leaves outside its folder, read back as Windows and the shell read it: the
// uninstall entry's values and a shortcut's settings. For the tests of the procedures and of the
// running installer alike.
#pragma once

#include "win32/Handles.h"
#include "win32/Text.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <optional>
#include <string>

namespace installed {

// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quorlane in the 32-bit view, where the
// 32-bit release writes it; written out here rather than taken from the installer's constants.
inline const wchar_t kEntry[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorlane";

inline bool EntryExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEntry, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A value of the entry of this type, or nullopt when missing or of another type.
inline std::optional<std::wstring> EntryValue(const wchar_t* name, DWORD wantedType) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEntry, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return std::nullopt;
  std::wstring data(1024, L'\0');
  DWORD type = 0, size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  const LSTATUS read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != wantedType) return std::nullopt;
  data.resize(size / sizeof(wchar_t));
  return data;
}

inline std::optional<std::string> EntryText(const wchar_t* name) {
  std::optional<std::wstring> data = EntryValue(name, REG_SZ);
  if (!data) return std::nullopt;
  while (!data->empty() && data->back() == L'\0') data->pop_back();
  return win::Utf8(*data);
}

inline std::optional<DWORD> EntryNumber(const wchar_t* name) {
  std::optional<std::wstring> data = EntryValue(name, REG_DWORD);
  if (!data || data->size() != 2) return std::nullopt;
  DWORD value = 0;
  std::memcpy(&value, data->data(), sizeof value);
  return value;
}

// Today in the local calendar as yyyymmdd.
inline std::string Today() {
  wchar_t text[32];
  if (!GetDateFormatW(LOCALE_INVARIANT, 0, nullptr, L"yyyyMMdd", text, 32)) return "";
  return win::Utf8(text);
}

// Today in UTC as yyyymmdd: the date that a test of a local date must see differ from Today(), or
// it cannot tell the two apart (tests/in-another-date.sh picks such a zone).
inline std::string TodayInUtc() {
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  wchar_t text[32];
  if (!GetDateFormatW(LOCALE_INVARIANT, 0, &utc, L"yyyyMMdd", text, 32)) return "";
  return win::Utf8(text);
}

// The bytes of the files in a folder, in KiB rounded up.
inline DWORD FolderKiB(const std::string& folder) {
  unsigned long long bytes = 0;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(win::Wide(folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      bytes += (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return static_cast<DWORD>((bytes + 1023) / 1024);
}

struct Shortcut {
  bool read = false;
  std::string target, arguments, folder, icon, description;
  int iconIndex = -1;
};

inline Shortcut ReadShortcut(const std::string& file) {
  Shortcut link;
  win::Com<IShellLinkW> shell;
  win::Com<IPersistFile> persist;
  wchar_t text[1024];
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shell.PutVoid())) ||
      FAILED(shell->QueryInterface(IID_IPersistFile, persist.PutVoid())) ||
      FAILED(persist->Load(win::Wide(file).c_str(), STGM_READ)))
    return link;
  link.read = true;
  if (SUCCEEDED(shell->GetPath(text, 1024, nullptr, SLGP_RAWPATH))) link.target = win::Utf8(text);
  if (SUCCEEDED(shell->GetArguments(text, 1024))) link.arguments = win::Utf8(text);
  if (SUCCEEDED(shell->GetWorkingDirectory(text, 1024))) link.folder = win::Utf8(text);
  if (SUCCEEDED(shell->GetIconLocation(text, 1024, &link.iconIndex))) link.icon = win::Utf8(text);
  if (SUCCEEDED(shell->GetDescription(text, 1024))) link.description = win::Utf8(text);
  return link;
}

// The all-users Start menu's programs folder, as the shell names it, with a trailing backslash.
inline std::string CommonPrograms() {
  wchar_t path[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path))) return "";
  return win::Utf8(path) + "\\";
}
inline std::string Desktop() {
  wchar_t path[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path))) return "";
  return win::Utf8(path) + "\\";
}

}  // namespace installed
