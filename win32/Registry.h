// A walk down the registry, one key at a time, holding at most one open key.
#pragma once

#include "win32/Handles.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// Opens name beneath parent (or opens or creates it, with create) and returns a Win32 error code.
// The registry object goes through one of these so that tests can refuse what Wine never refuses.
using KeyOpener = std::function<LONG(HKEY parent, const std::wstring& name, REGSAM access,
                                     bool create, HKEY* key)>;

// RegOpenKeyExW, or RegCreateKeyExW for a lasting key with default security and no class.
LONG OpenKeyDirect(HKEY parent, const std::wstring& name, REGSAM access, bool create, HKEY* key);

class Registry {
 public:
  // The root is borrowed: it is never closed. access, view flags included, applies to every key.
  Registry(HKEY root, REGSAM access, KeyOpener opener = OpenKeyDirect);

  // Opens (or opens or creates) name beneath the open key, or beneath the root when none is open.
  // On success the new key replaces the open one; on failure the open key stays and LastError
  // tells why.
  bool OpenKey(std::string_view name, bool create);
  LONG LastError() const { return error_; }

  // Values of the open key. The writes answer whether they succeeded.
  bool WriteString(std::string_view name, std::string_view text);  // REG_SZ
  bool WriteBinary(std::string_view name, const void* data, DWORD size);
  bool WriteDword(std::string_view name, DWORD value);  // REG_DWORD
  bool WriteStrings(std::string_view name, const std::vector<std::string>& texts);  // REG_MULTI_SZ

  // A missing or empty value reads as the empty text, a REG_SZ or REG_EXPAND_SZ (unexpanded) up to
  // its first zero; any other type throws std::runtime_error.
  std::string ReadString(std::string_view name);
  // Exactly size bytes of REG_BINARY, or std::runtime_error.
  void ReadBinary(std::string_view name, void* buffer, DWORD size);
  // A REG_DWORD's number; nullopt when the value is missing, of another type or cannot be read,
  // for a caller that falls back to its own default rather than report a broken value.
  std::optional<DWORD> ReadDword(std::string_view name);
  // A REG_MULTI_SZ's strings; nullopt when the value is missing; std::runtime_error when it is of
  // another type or cannot be read.
  std::optional<std::vector<std::string>> ReadStrings(std::string_view name);

  // Deletes name beneath the open key, with every key beneath it.
  bool DeleteKey(std::string_view name);

 private:
  HKEY Current() const { return key_ ? key_.Get() : root_; }

  HKEY root_;
  REGSAM access_;
  KeyOpener opener_;
  Key key_;
  LONG error_ = ERROR_SUCCESS;
};

}  // namespace win
