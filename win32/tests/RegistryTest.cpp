#include "win32/Registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kTestKey[] = L"Software\\QuorlaneRegistryTest";

TEST(Registry, FailedOpenKeepsTheOpenKey) {
  {
    win::Registry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.OpenKey("Software", false));
    EXPECT_FALSE(reg.OpenKey("NoSuchKeyHere", false));
    EXPECT_EQ(reg.LastError(), ERROR_FILE_NOT_FOUND);
    // Still beneath Software: the next name lands there, not beneath the root.
    ASSERT_TRUE(reg.OpenKey("QuorlaneRegistryTest", true));
    ASSERT_TRUE(reg.OpenKey("Inner", true));
    EXPECT_TRUE(reg.WriteString("Name", "Значение"));
    EXPECT_EQ(reg.ReadString("Name"), "Значение");
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QuorlaneRegistryTest\\Inner", 0, KEY_READ,
                          &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"QuorlaneRegistryTest", 0, KEY_READ, &key),
            ERROR_SUCCESS);

  // The key goes with the keys beneath it.
  {
    win::Registry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.OpenKey("Software", false));
    EXPECT_TRUE(reg.DeleteKey("QuorlaneRegistryTest"));
  }
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// A number kept for the user: read back when it is a REG_DWORD, and nothing otherwise.
TEST(Registry, DwordsReadBackAndOtherTypesReadAsNone) {
  const DWORD stored = 0x8000001A;
  {
    win::Registry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.OpenKey("Software\\QuorlaneRegistryTest", true));
    EXPECT_TRUE(reg.WriteDword("Число", stored));
    EXPECT_TRUE(reg.WriteString("Text", "26"));
    const BYTE four[4] = {26, 0, 0, 0};
    EXPECT_TRUE(reg.WriteBinary("Binary", four, sizeof four));
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const unsigned long long wide = 26;
  EXPECT_EQ(RegSetValueExW(key, L"Qword", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&wide), sizeof wide),
            ERROR_SUCCESS);
  const DWORD big = 26;
  EXPECT_EQ(RegSetValueExW(key, L"BigEndian", 0, REG_DWORD_BIG_ENDIAN, reinterpret_cast<const BYTE*>(&big),
                           sizeof big),
            ERROR_SUCCESS);
  const BYTE two[2] = {26, 0};
  EXPECT_EQ(RegSetValueExW(key, L"Short", 0, REG_DWORD, two, sizeof two), ERROR_SUCCESS);
  DWORD type = 0, value = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExW(key, L"Число", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, stored);
  RegCloseKey(key);

  win::Registry reg(HKEY_CURRENT_USER, KEY_READ);
  ASSERT_TRUE(reg.OpenKey("Software\\QuorlaneRegistryTest", false));
  EXPECT_EQ(reg.ReadDword("Число"), std::optional<DWORD>(stored));
  for (const char* other : {"Missing", "Text", "Binary", "Qword", "BigEndian", "Short"}) {
    EXPECT_EQ(reg.ReadDword(other), std::nullopt) << other;
  }
  win::Registry software(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
  ASSERT_TRUE(software.OpenKey("Software", false));
  EXPECT_TRUE(software.DeleteKey("QuorlaneRegistryTest"));
}

}  // namespace

namespace {

// A list of strings reads back as written, Cyrillic and all, and an empty list as empty; a
// missing value is none, another type an error.
TEST(Registry, StringListsReadBackAsWritten) {
  win::Registry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
  ASSERT_TRUE(reg.OpenKey("Software", false));
  ASSERT_TRUE(reg.OpenKey("QuorlaneRegistryTest", true));
  const std::vector<std::vector<std::string>> lists = {{"one", "два", "three four"}, {"alone"}, {}};
  for (const auto& list : lists) {
    ASSERT_TRUE(reg.WriteStrings("List", list));
    const auto back = reg.ReadStrings("List");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, list);
  }
  // Windows' own form: each string ended by a zero, the list by one more.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  ASSERT_TRUE(reg.WriteStrings("List", {"ab", "c"}));
  wchar_t raw[16] = {};
  DWORD size = sizeof raw, type = 0;
  ASSERT_EQ(RegQueryValueExW(key, L"List", nullptr, &type, reinterpret_cast<BYTE*>(raw), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(size, 6 * sizeof(wchar_t));
  EXPECT_EQ(std::wstring(raw, 6), std::wstring(L"ab\0c\0\0", 6));

  EXPECT_FALSE(reg.ReadStrings("Missing"));
  ASSERT_TRUE(reg.WriteString("Text", "not a list"));
  EXPECT_THROW(reg.ReadStrings("Text"), std::runtime_error);
  win::Registry up(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
  ASSERT_TRUE(up.OpenKey("Software", false));
  EXPECT_TRUE(up.DeleteKey("QuorlaneRegistryTest"));
}

}  // namespace
