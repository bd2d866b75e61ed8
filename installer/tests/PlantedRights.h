// Descriptors planted for folders, for an installer built with PlantedRightsTamberly.cpp.
#pragma once

#include <windows.h>

#include <string>

#include "win32/Text.h"

namespace planted_rights {

inline constexpr wchar_t kKey[] = L"Software\\Zembrook\\Tests\\Descriptors";

// Plant and Read both name the value through this function, so "C:\Temp\" and "c:\temp" reach the
// same one. The length check stops at three characters, which keeps the backslash of a drive root
// such as "C:\".
inline std::wstring Name(std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
  return path;
}

inline void Plant(const std::string& folder, const std::string& sddl) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  const std::wstring data = win::Wide(sddl);
  RegSetValueExW(key, Name(win::Wide(folder)).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

inline void Clear() { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

// Gives "" when no descriptor is planted and when the value can't be read or doesn't fit the
// buffer; the installer's reader then falls back to the folder's real descriptor.
inline std::string Read(const std::wstring& folder) {
  wchar_t data[4096] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, kKey, Name(folder).c_str(), RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
    return "";
  return win::Utf8(data);
}

}  // namespace planted_rights
