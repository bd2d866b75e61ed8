// Runs against the real registry of the test prefix: HKLM\SOFTWARE\Zembrook in both views is
// removed before and after each test.
#include "installer/InstallRecord.h"
#include "installer/OleDate.h"
#include "installer/Product.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

constexpr wchar_t kVendor[] = L"SOFTWARE\\Zembrook";
constexpr wchar_t kProduct[] = L"SOFTWARE\\Zembrook\\Quorlane";
constexpr REGSAM k32 = KEY_WOW64_32KEY;
constexpr REGSAM k64 = KEY_WOW64_64KEY;

void RemoveVendorKey() {
  for (REGSAM view : {k32, k64}) {
    HKEY software = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | view, &software) != 0)
      continue;
    RegDeleteTreeW(software, L"Zembrook");
    RegDeleteKeyExW(software, L"Zembrook", view, 0);
    RegCloseKey(software);
  }
}

win::Key CreateKey(const wchar_t* path, REGSAM view = k32) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  return win::Key(key);
}

bool KeyExists(const wchar_t* path, REGSAM view = k32) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

void SetValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  win::Key key = CreateKey(kProduct);
  ASSERT_EQ(RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
}

void SetText(const wchar_t* name, DWORD type, std::wstring_view text) {
  SetValue(name, type, text.data(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void SetDate(double value) { SetValue(L"dattim", REG_BINARY, &value, sizeof value); }

// The record as Windows shows it to a program that uses the ANSI registry calls.
struct AnsiValue {
  DWORD type = 0;
  std::string bytes;
};
AnsiValue ReadAnsi(const char* name, REGSAM view = k32) {
  AnsiValue v;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProduct, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return v;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
    v.bytes.assign(size, '\x7f');
    RegQueryValueExA(key, name, nullptr, &v.type, reinterpret_cast<BYTE*>(v.bytes.data()), &size);
    v.bytes.resize(size);
  }
  RegCloseKey(key);
  return v;
}

std::string Ansi(const std::string& utf8) {
  std::wstring wide = win::Wide(utf8);
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

// The user's own short date, and long time unless asked for the date alone.
std::string LocalText(int y, int mo, int d, int h, int mi, int s, int ms, bool withTime) {
  const SYSTEMTIME st = {WORD(y), WORD(mo), 0, WORD(d), WORD(h), WORD(mi), WORD(s), WORD(ms)};
  wchar_t date[128], time[128];
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 128);
  return win::Utf8(withTime ? std::wstring(date) + L" " + time : std::wstring(date));
}

double Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return *ToOleDate(
      {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds});
}

// Stand-ins for what Wine never refuses (it runs as an administrator and ignores key security).

// The nth open is refused; all others go to the registry.
win::KeyOpener RefuseOpen(int n) {
  auto count = std::make_shared<int>(0);
  return [count, n](HKEY parent, const std::wstring& name, REGSAM access, bool create, HKEY* key) {
    if (++*count == n) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    return win::OpenKeyDirect(parent, name, access, create, key);
  };
}

// A user who may read the machine's keys but change nothing.
win::KeyOpener ReadOnlyUser() {
  return [](HKEY parent, const std::wstring& name, REGSAM access, bool create, HKEY* key) {
    if (access & ~(KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY))
      return static_cast<LONG>(ERROR_ACCESS_DENIED);
    return win::OpenKeyDirect(parent, name, access, create, key);
  };
}

// A user who may not even look.
LONG RefuseAll(HKEY, const std::wstring&, REGSAM, bool, HKEY*) { return ERROR_ACCESS_DENIED; }

class InstallRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveVendorKey(); }
  void TearDown() override { RemoveVendorKey(); }
};

TEST_F(InstallRecordTest, ReadsWhatIsThereAndRefusesADamagedRecord) {
  const double afternoon = *ToOleDate({2023, 3, 15, 13, 45, 30, 123});
  const std::string afternoonText = LocalText(2023, 3, 15, 13, 45, 30, 123, true);
  const std::string midnightText = LocalText(1999, 12, 31, 0, 0, 0, 0, false);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool found;
    std::string path, dateText, error;
  } cases[] = {
      {"no vendor key", [] {}, false, "", "", ""},
      {"vendor key without product key", [] { CreateKey(kVendor); }, false, "", "", ""},
      {"record without PathToProg", [&] { SetDate(afternoon); }, true, "", afternoonText, ""},
      {"Cyrillic path, time with milliseconds",
       [&] { SetText(L"PathToProg", REG_SZ, L"C:\\Программы\\Quorlane"), SetDate(afternoon); },
       true, "C:\\Программы\\Quorlane", afternoonText, ""},
      {"midnight reads as the date alone",
       [] { SetText(L"PathToProg", REG_SZ, L"C:\\Q"), SetDate(*ToOleDate({1999, 12, 31})); },
       true, "C:\\Q", midnightText, ""},
      {"midnight with milliseconds is still midnight",
       [] { SetDate(*ToOleDate({1999, 12, 31, 0, 0, 0, 999})); }, true, "", midnightText, ""},
      {"before 1899-12-30",
       [] { SetDate(*ToOleDate({1850, 6, 1, 18, 30, 15})); }, true, "",
       LocalText(1850, 6, 1, 18, 30, 15, 0, true), ""},
      {"REG_EXPAND_SZ path is not expanded",
       [&] { SetText(L"PathToProg", REG_EXPAND_SZ, L"%SystemRoot%\\Q"), SetDate(afternoon); },
       true, "%SystemRoot%\\Q", afternoonText, ""},
      {"path ends at its first zero",
       [&] {
         SetText(L"PathToProg", REG_SZ, std::wstring_view(L"C:\\A\0junk", 9));
         SetDate(afternoon);
       },
       true, "C:\\A", afternoonText, ""},
      {"path of size 0",
       [&] { SetValue(L"PathToProg", REG_SZ, nullptr, 0), SetDate(afternoon); }, true, "",
       afternoonText, ""},
      {"path as REG_DWORD",
       [&] { DWORD v = 1; SetValue(L"PathToProg", REG_DWORD, &v, 4), SetDate(afternoon); }, true,
       "left alone", "", "Invalid data type for 'PathToProg'"},
      {"no dattim", [] { SetText(L"PathToProg", REG_SZ, L"C:\\Q"); }, true, "C:\\Q", "",
       "Failed to get data for 'dattim'"},
      {"dattim as REG_DWORD",
       [] { DWORD v = 45000; SetValue(L"dattim", REG_DWORD, &v, sizeof v); }, true, "", "",
       "Invalid data type for 'dattim'"},
      {"dattim as REG_QWORD",
       [&] { SetValue(L"dattim", REG_QWORD, &afternoon, sizeof afternoon); }, true, "", "",
       "Invalid data type for 'dattim'"},
      {"dattim of 4 bytes",
       [&] { SetValue(L"dattim", REG_BINARY, &afternoon, 4); }, true, "", "",
       "Invalid data type for 'dattim'"},
      {"dattim of 16 bytes",
       [&] { double v[2] = {afternoon, afternoon}; SetValue(L"dattim", REG_BINARY, v, sizeof v); },
       true, "", "", "Failed to get data for 'dattim'"},
      {"dattim that is no date",
       [] { SetDate(1e300); }, true, "", "", "Invalid data type for 'dattim'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveVendorKey();
    c.arrange();
    std::string path = "left alone", dateText = "left alone";
    if (!c.error.empty()) {
      try {
        ReadInstallRecord(path, dateText);
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), c.error);
      }
      EXPECT_EQ(path, c.path);  // a bad date comes after the path was taken
      EXPECT_EQ(dateText, "left alone");
      continue;
    }
    EXPECT_EQ(ReadInstallRecord(path, dateText), c.found);
    EXPECT_EQ(path, c.found ? c.path : "left alone");
    EXPECT_EQ(dateText, c.found ? c.dateText : "left alone");
  }
  // The date really is in the text.
  EXPECT_NE(afternoonText.find("2023"), std::string::npos);
  EXPECT_NE(afternoonText.find("45"), std::string::npos);
  EXPECT_EQ(midnightText.find(' '), std::string::npos);
}

TEST_F(InstallRecordTest, WritesARecordThatReadsBack) {
  const double before = Now();
  ASSERT_EQ(WriteInstallPath("C:\\First"), 1);
  ASSERT_EQ(WriteInstallPath("C:\\Программы\\Quorlane"), 1);
  ASSERT_EQ(WriteInstallDate(), 1);
  const double after = Now();

  // Overwritten in place: one product key with two values, nothing else beneath the vendor key.
  win::Key vendor = CreateKey(kVendor), product = CreateKey(kProduct);
  DWORD subkeys = 0, values = 0;
  RegQueryInfoKeyW(vendor.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                   nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(subkeys, 1u);
  EXPECT_EQ(values, 0u);
  RegQueryInfoKeyW(product.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                   nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(subkeys, 0u);
  EXPECT_EQ(values, 2u);

  AnsiValue date = ReadAnsi("dattim");
  EXPECT_EQ(date.type, static_cast<DWORD>(REG_BINARY));
  ASSERT_EQ(date.bytes.size(), 8u);
  double written;
  std::memcpy(&written, date.bytes.data(), 8);
  // Local time to the millisecond: between the two readings of the clock.
  EXPECT_LE(before, written);
  EXPECT_LE(written, after);

  std::string path, dateText;
  ASSERT_TRUE(ReadInstallRecord(path, dateText));
  EXPECT_EQ(path, "C:\\Программы\\Quorlane");
  std::optional<DateTime> t = FromOleDate(written);
  ASSERT_TRUE(t);
  EXPECT_EQ(dateText, LocalText(t->year, t->month, t->day, t->hour, t->minute, t->second,
                                t->millisecond, !IsMidnight(*t)));
}

TEST_F(InstallRecordTest, PathIsAnsiTextWithOneZeroByte) {
  for (const std::string path : {"", "C:\\Program Files\\Quorlane", "D:\\Программы\\Кворлейн"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(WriteInstallPath(path), 1);
    AnsiValue v = ReadAnsi("PathToProg");
    EXPECT_EQ(v.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(v.bytes, Ansi(path) + '\0');
  }
}

TEST_F(InstallRecordTest, BothBuildsMeetInThe32BitView) {
  ASSERT_EQ(WriteInstallPath("C:\\Q"), 1);
  EXPECT_TRUE(KeyExists(L"SOFTWARE\\Wow6432Node\\Zembrook\\Quorlane", k64));
  EXPECT_FALSE(KeyExists(kVendor, k64));
  RemoveVendorKey();

  // What a 32-bit build wrote is read and deleted; a record of the 64-bit view is not ours.
  SetText(L"PathToProg", REG_SZ, L"C:\\Q32");
  SetDate(45000.5);
  {
    win::Key other = CreateKey(kProduct, k64);
    RegSetValueExW(other.Get(), L"PathToProg", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"C:\\Q64"),
                   14);
  }
  std::string path, dateText;
  ASSERT_TRUE(ReadInstallRecord(path, dateText));
  EXPECT_EQ(path, "C:\\Q32");
  EXPECT_TRUE(DeleteInstallRecord(product::kVendorKey, product::kProductKey));
  EXPECT_FALSE(KeyExists(kProduct, k32));
  EXPECT_TRUE(KeyExists(kProduct, k64));
}

TEST_F(InstallRecordTest, WriteFailuresAreCodesNamingTheStep) {
  struct Case {
    int refuse;
    int code;
    bool vendorLeft;
  } cases[] = {{1, -1, false}, {2, 0, false}, {3, -2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refuse);
    RemoveVendorKey();
    EXPECT_EQ(WriteInstallPath("C:\\Q", RefuseOpen(c.refuse)), c.code);
    EXPECT_EQ(WriteInstallDate(RefuseOpen(c.refuse)), c.code);
    EXPECT_EQ(KeyExists(kVendor), c.vendorLeft);
    EXPECT_FALSE(KeyExists(kProduct));
  }

  // A product key that lets nothing be written.
  win::KeyOpener readOnlyProduct = [](HKEY parent, const std::wstring& name, REGSAM access,
                                      bool create, HKEY* key) {
    if (name == L"Quorlane") access = KEY_READ | (access & KEY_WOW64_32KEY);
    return win::OpenKeyDirect(parent, name, access, create, key);
  };
  EXPECT_EQ(WriteInstallPath("C:\\Q", readOnlyProduct), -3);
  EXPECT_EQ(WriteInstallDate(readOnlyProduct), -3);
  EXPECT_TRUE(KeyExists(kProduct));
  EXPECT_EQ(ReadAnsi("PathToProg").type, 0u);
  EXPECT_EQ(ReadAnsi("dattim").type, 0u);
}

TEST_F(InstallRecordTest, DeleteAnswersTrueOnlyWhenNoRecordIsLeft) {
  auto record = [] {
    SetText(L"PathToProg", REG_SZ, L"C:\\Q");
    SetDate(45000.5);
    CreateKey(L"SOFTWARE\\Zembrook\\Quorlane\\Deeper\\Deepest");
  };
  auto vendorOnly = [] { CreateKey(kVendor); };
  struct Case {
    const char* what;
    std::function<void()> arrange;
    win::KeyOpener open;
    bool deleted, recordLeft;
  } cases[] = {
      {"no vendor key", [] {}, win::OpenKeyDirect, true, false},
      {"vendor key without product key", vendorOnly, win::OpenKeyDirect, false, false},
      {"record with keys beneath", record, win::OpenKeyDirect, true, false},
      {"read-only user, no vendor key", [] {}, ReadOnlyUser(), true, false},
      {"read-only user, no product key", vendorOnly, ReadOnlyUser(), false, false},
      {"read-only user, record", record, ReadOnlyUser(), false, true},
      {"vendor key refused, record", record, RefuseOpen(2), false, true},
      {"user who may not look, no vendor key", [] {}, RefuseAll, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveVendorKey();
    c.arrange();
    const bool vendorBefore = KeyExists(kVendor);
    EXPECT_EQ(DeleteInstallRecord(product::kVendorKey, product::kProductKey, c.open), c.deleted);
    EXPECT_EQ(KeyExists(kProduct), c.recordLeft);
    EXPECT_EQ(KeyExists(kVendor), vendorBefore);  // never deleted
  }
}

TEST_F(InstallRecordTest, AUserWithoutFullRightsStillFindsTheRecord) {
  SetText(L"PathToProg", REG_SZ, L"C:\\Q");
  SetDate(45000.5);
  EXPECT_EQ(WriteInstallPath("C:\\Other", ReadOnlyUser()), -1);
  EXPECT_EQ(WriteInstallDate(ReadOnlyUser()), -1);
  std::string path, dateText;
  ASSERT_TRUE(ReadInstallRecord(path, dateText, ReadOnlyUser()));
  EXPECT_EQ(path, "C:\\Q");
}

}  // namespace
