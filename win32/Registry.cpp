#include "win32/Registry.h"

#include "win32/Text.h"

#include <stdexcept>
#include <vector>

namespace win {

namespace {

[[noreturn]] void Fail(const char* format, std::string_view name) {
  std::string text = format;
  text.replace(text.find("%s"), 2, std::string(name));
  throw std::runtime_error(text);
}

constexpr char kFailedToGet[] = "Failed to get data for '%s'";
constexpr char kInvalidType[] = "Invalid data type for '%s'";

}  // namespace

LONG OpenKeyDirect(HKEY parent, const std::wstring& name, REGSAM access, bool create, HKEY* key) {
  if (!create) return RegOpenKeyExW(parent, name.c_str(), 0, access, key);
  return RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                         key, nullptr);
}

Registry::Registry(HKEY root, REGSAM access, KeyOpener opener)
    : root_(root), access_(access), opener_(std::move(opener)) {}

bool Registry::OpenKey(std::string_view name, bool create) {
  HKEY key = nullptr;
  error_ = opener_(Current(), Wide(name), access_, create, &key);
  if (error_ != ERROR_SUCCESS) return false;
  key_.Reset(key);
  return true;
}

bool Registry::WriteString(std::string_view name, std::string_view text) {
  const std::wstring data = Wide(text);
  error_ = RegSetValueExW(Current(), Wide(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  return error_ == ERROR_SUCCESS;
}

bool Registry::WriteBinary(std::string_view name, const void* data, DWORD size) {
  error_ = RegSetValueExW(Current(), Wide(name).c_str(), 0, REG_BINARY,
                          static_cast<const BYTE*>(data), size);
  return error_ == ERROR_SUCCESS;
}

bool Registry::WriteDword(std::string_view name, DWORD value) {
  error_ = RegSetValueExW(Current(), Wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value);
  return error_ == ERROR_SUCCESS;
}

bool Registry::WriteStrings(std::string_view name, const std::vector<std::string>& texts) {
  std::wstring data;
  for (const std::string& text : texts) data += Wide(text) + L'\0';
  data += L'\0';  // the list's end: an empty list is one zero more
  if (texts.empty()) data += L'\0';
  error_ = RegSetValueExW(Current(), Wide(name).c_str(), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>(data.size() * sizeof(wchar_t)));
  return error_ == ERROR_SUCCESS;
}

std::optional<std::vector<std::string>> Registry::ReadStrings(std::string_view name) {
  const std::wstring wideName = Wide(name);
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExW(Current(), wideName.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (rc != ERROR_SUCCESS) Fail(kFailedToGet, name);
  if (type != REG_MULTI_SZ) Fail(kInvalidType, name);
  std::vector<wchar_t> data;
  do {
    data.assign(size / sizeof(wchar_t) + 2, L'\0');
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(Current(), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  } while (rc == ERROR_MORE_DATA);
  if (rc != ERROR_SUCCESS) Fail(kFailedToGet, name);
  if (type != REG_MULTI_SZ) Fail(kInvalidType, name);
  data.resize(size / sizeof(wchar_t));
  // Strings each ended by a zero, the list by an empty one (or by the value's end).
  std::vector<std::string> texts;
  for (size_t at = 0; at < data.size();) {
    size_t end = at;
    while (end < data.size() && data[end] != L'\0') ++end;
    if (end == at) break;
    texts.push_back(Utf8(std::wstring(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(end))));
    at = end + 1;
  }
  return texts;
}

std::string Registry::ReadString(std::string_view name) {
  const std::wstring wideName = Wide(name);
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExW(Current(), wideName.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) return {};
  if (rc != ERROR_SUCCESS) Fail(kFailedToGet, name);
  if (size == 0) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) Fail(kInvalidType, name);
  std::vector<wchar_t> data;
  do {  // the value may grow between the two calls
    data.assign(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(Current(), wideName.c_str(), nullptr, &type,
                          reinterpret_cast<BYTE*>(data.data()), &size);
  } while (rc == ERROR_MORE_DATA);
  if (rc != ERROR_SUCCESS) Fail(kFailedToGet, name);
  if (type != REG_SZ && type != REG_EXPAND_SZ) Fail(kInvalidType, name);
  data.resize(size / sizeof(wchar_t));
  std::wstring text(data.begin(), data.end());
  return Utf8(text.substr(0, text.find(L'\0')));
}

void Registry::ReadBinary(std::string_view name, void* buffer, DWORD size) {
  DWORD type = 0, got = size;
  if (RegQueryValueExW(Current(), Wide(name).c_str(), nullptr, &type, static_cast<BYTE*>(buffer),
                       &got) != ERROR_SUCCESS)
    Fail(kFailedToGet, name);
  if (type != REG_BINARY || got != size) Fail(kInvalidType, name);
}

std::optional<DWORD> Registry::ReadDword(std::string_view name) {
  DWORD type = 0, value = 0, size = sizeof value;
  error_ = RegQueryValueExW(Current(), Wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  if (error_ != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return std::nullopt;
  return value;
}

bool Registry::DeleteKey(std::string_view name) {
  const std::wstring wideName = Wide(name);
  const REGSAM view = access_ & (KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  {
    HKEY key = nullptr;
    error_ = RegOpenKeyExW(Current(), wideName.c_str(), 0, KEY_READ | KEY_SET_VALUE | DELETE | view,
                           &key);
    if (error_ != ERROR_SUCCESS) return false;
    Key owned(key);
    error_ = RegDeleteTreeW(owned.Get(), nullptr);  // the keys beneath, deepest first
    if (error_ != ERROR_SUCCESS) return false;
  }
  error_ = RegDeleteKeyExW(Current(), wideName.c_str(), view, 0);
  return error_ == ERROR_SUCCESS;
}

}  // namespace win
