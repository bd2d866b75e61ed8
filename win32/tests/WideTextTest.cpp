#include "win32/Handles.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(Text, CyrillicRoundTripsThroughUtf16) {
  const std::string utf8 = "Тексты для плейера ёЁ";
  std::wstring wide = win::Wide(utf8);
  EXPECT_EQ(wide, L"Тексты для плейера ёЁ");
  EXPECT_EQ(win::Utf8(wide), utf8);
  EXPECT_TRUE(win::Wide("").empty());
}

TEST(Text, ErrorTextNamesTheFailure) {
  std::string text = win::ErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
}

TEST(Handles, FileClosesAndMoves) {
  wchar_t dir[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, dir), 0u);
  std::wstring path = std::wstring(dir) + L"handles-тест.bin";
  {
    win::File f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(f);
    win::File moved(std::move(f));
    EXPECT_FALSE(f);
    EXPECT_TRUE(moved);
    // Held without sharing: a second open fails while the owner lives.
    HANDLE again = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(again, INVALID_HANDLE_VALUE);
  }
  // Released at the end of the scope: the file can be deleted now.
  EXPECT_TRUE(DeleteFileW(path.c_str()));
}

}  // namespace
