#include "Registry.h"

#include <gtest/gtest.h>

#include <windows.h>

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

}  // namespace
