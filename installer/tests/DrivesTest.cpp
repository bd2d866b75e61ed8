#include "installer/Drives.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <fstream>

#include "tests/driver/Driver.h"
#include "win32/Text.h"
#include "tests/driver/Scratch.h"

namespace {

char UnusedLetter() {
  const DWORD mask = GetLogicalDrives();
  for (int i = 25; i >= 3; --i)
    if (!(mask & (1u << i))) return static_cast<char>('a' + i);
  return 0;
}

TEST(Drives, ListsUsableDrivesInLetterOrder) {
  const std::vector<drives::Drive> list = drives::ListDrives();
  ASSERT_FALSE(list.empty());
  for (size_t i = 0; i < list.size(); ++i) {
    const drives::Drive& d = list[i];
    SCOPED_TRACE(d.line);
    EXPECT_TRUE(d.letter >= 'a' && d.letter <= 'z');
    if (i > 0) {
      EXPECT_LT(list[i - 1].letter, d.letter);
    }
    EXPECT_EQ(static_cast<unsigned>(d.kind), drives::DriveType(drives::Root(d.letter)));
    EXPECT_EQ(d.line.substr(0, 2), std::string(1, d.letter) + ":");
  }
  auto c = std::find_if(list.begin(), list.end(), [](const drives::Drive& d) { return d.letter == 'c'; });
  ASSERT_NE(c, list.end());
  EXPECT_EQ(c->kind, folder_rules::DriveKind::Fixed);
  wchar_t label[MAX_PATH + 1] = {};
  ASSERT_TRUE(GetVolumeInformationW(L"C:\\", label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(c->line, "c: [" + folder_rules::LowerUtf8(win::Utf8(label)) + "]");

  const char unused = UnusedLetter();
  ASSERT_NE(unused, 0);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const drives::Drive& d) { return d.letter == unused; }), 0);
}

TEST(Drives, FreeSpaceOfARealDriveAndOfNone) {
  uint32_t megabytes = 0;
  ASSERT_TRUE(drives::FreeMegabytes("c:\\", &megabytes));
  ULARGE_INTEGER available, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &available, &total, &free));
  // Others write to the same disk meanwhile: equal within a little.
  const long long other = static_cast<long long>(free.QuadPart >> 20);
  EXPECT_NEAR(static_cast<double>(megabytes), static_cast<double>(other), 256.0);

  const char unused = UnusedLetter();
  EXPECT_EQ(drives::DriveType(drives::Root(unused)), static_cast<unsigned>(DRIVE_NO_ROOT_DIR));
  megabytes = 12345;
  EXPECT_FALSE(drives::FreeMegabytes(drives::Root(unused), &megabytes));
  EXPECT_EQ(megabytes, 12345u);
}

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    dir_ = win::Utf8(temp) + "Папки " + scratch::RunTag();
    ASSERT_TRUE(CreateDirectoryW(win::Wide(dir_).c_str(), nullptr));
    wchar_t here[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, here);
    before_ = here;
  }
  void TearDown() override {
    SetCurrentDirectoryW(before_.c_str());
    uidriver::RemoveTree(dir_);
  }
  void Make(const std::string& name, DWORD attributes = 0) {
    const std::wstring path = win::Wide(dir_ + "\\" + name);
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    if (attributes) SetFileAttributesW(path.c_str(), attributes);
  }
  std::string dir_;
  std::wstring before_;
};

TEST_F(Folders, SubfoldersAreFoldersOnlyAndNotHidden) {
  EXPECT_TRUE(drives::Subfolders(dir_).empty());
  Make("Программы");
  Make("b");
  Make("Скрытая", FILE_ATTRIBUTE_HIDDEN);
  Make("Системная", FILE_ATTRIBUTE_SYSTEM);
  std::ofstream(win::Wide(dir_ + "\\файл.txt").c_str()) << "x";
  std::vector<std::string> names = drives::Subfolders(dir_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "Программы"}));
  EXPECT_EQ(drives::Subfolders(dir_ + "\\"), drives::Subfolders(dir_));

  EXPECT_THROW(drives::Subfolders(dir_ + "\\нет такой"), std::runtime_error);
  EXPECT_THROW(drives::Subfolders(dir_ + "\\файл.txt"), std::runtime_error);
}

TEST_F(Folders, CurrentFolderOfTheProcessAndOfADrive) {
  ASSERT_TRUE(SetCurrentDirectoryW(win::Wide(dir_).c_str()));
  std::string expected = dir_;
  expected[0] = static_cast<char>(toupper(expected[0]));
  EXPECT_EQ(drives::CurrentFolder(), expected);
  EXPECT_EQ(drives::DriveCurrentFolder(static_cast<char>(tolower(dir_[0]))), expected);
  const char unused = UnusedLetter();
  EXPECT_EQ(drives::DriveCurrentFolder(unused), std::string(1, static_cast<char>(toupper(unused))) + ":\\");
}

}  // namespace
