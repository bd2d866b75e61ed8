#include "installer/InstallRecord.h"

#include "installer/OleDate.h"
#include "installer/Product.h"
#include "win32/Text.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

namespace {

// The 32-bit release and a 64-bit build must meet the same record, so every routine asks for the
// view that the 32-bit program gets anyway.
constexpr REGSAM kView = KEY_WOW64_32KEY;

std::string FormatDateTime(const DateTime& t) {
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  st.wDayOfWeek = static_cast<WORD>(t.dayOfWeek);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  st.wMilliseconds = static_cast<WORD>(t.millisecond);

  wchar_t buffer[128];
  // A date the system cannot show (before 1601 on Windows) is as unusable as a wrong type.
  const std::string invalid = std::string("Invalid data type for '") + product::kDateValue + "'";
  if (!GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 128))
    throw std::runtime_error(invalid);
  std::wstring text = buffer;
  if (!IsMidnight(t)) {
    if (!GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, 128))
      throw std::runtime_error(invalid);
    text += L' ';
    text += buffer;
  }
  return win::Utf8(text);
}

template <typename WriteValue>
int WriteRecordValue(const win::KeyOpener& open, WriteValue write) {
  win::Registry reg(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS | kView, open);
  if (!reg.OpenKey(product::kSoftwareKey, true)) return -1;
  if (!reg.OpenKey(product::kVendorKey, true)) return 0;
  if (!reg.OpenKey(product::kProductKey, true)) return -2;
  return write(reg) ? 1 : -3;
}

}  // namespace

bool ReadInstallRecord(std::string& path, std::string& dateText, const win::KeyOpener& open) {
  win::Registry reg(HKEY_LOCAL_MACHINE, KEY_READ | kView, open);
  if (!reg.OpenKey(product::kSoftwareKey, false) || !reg.OpenKey(product::kVendorKey, false) ||
      !reg.OpenKey(product::kProductKey, false))
    return false;
  path = reg.ReadString(product::kPathValue);

  unsigned char bytes[8];
  reg.ReadBinary(product::kDateValue, bytes, sizeof bytes);
  double value;
  std::memcpy(&value, bytes, sizeof value);
  std::optional<DateTime> t = FromOleDate(value);
  if (!t) throw std::runtime_error(std::string("Invalid data type for '") + product::kDateValue + "'");
  dateText = FormatDateTime(*t);
  return true;
}

int WriteInstallPath(const std::string& path, const win::KeyOpener& open) {
  return WriteRecordValue(open,
                          [&](win::Registry& reg) { return reg.WriteString(product::kPathValue, path); });
}

int WriteInstallDate(const win::KeyOpener& open) {
  return WriteRecordValue(open, [](win::Registry& reg) {
    SYSTEMTIME st;
    GetLocalTime(&st);
    std::optional<double> value = ToOleDate(
        {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds});
    return value && reg.WriteBinary(product::kDateValue, &*value, sizeof *value);
  });
}

bool DeleteInstallRecord(const std::string& vendorKey, const std::string& productKey,
                         const win::KeyOpener& open) {
  win::Registry reg(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS | kView, open);
  if (reg.OpenKey(product::kSoftwareKey, false) && reg.OpenKey(vendorKey, false))
    return reg.DeleteKey(productKey);
  if (reg.LastError() == ERROR_FILE_NOT_FOUND) return true;

  // Refused rather than missing: a user without full rights may still see a record that stays.
  // Only a vendor key proven absent lets the answer be true; beneath an existing vendor key the
  // answer is false, as it is for a user with full rights.
  win::Registry look(HKEY_LOCAL_MACHINE, KEY_READ | kView, open);
  if (look.OpenKey(product::kSoftwareKey, false) && look.OpenKey(vendorKey, false)) return false;
  return look.LastError() == ERROR_FILE_NOT_FOUND;
}
