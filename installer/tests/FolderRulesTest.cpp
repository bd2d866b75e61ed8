#include "installer/FolderRules.h"

#include <gtest/gtest.h>

namespace {

using namespace folder_rules;

TEST(GetDir, ComposesTheProgramFolder) {
  struct Case {
    const char *folder, *name, *expected;
  } cases[] = {
      {"C:\\Program Files", "Quorlane", "C:\\Program Files\\Quorlane"},
      {"C:\\", "Quorlane", "C:\\Quorlane"},
      {"C:\\Program Files", "\\Quorlane", "C:\\Program Files\\Quorlane"},
      {"C:\\Program Files", "", "C:\\Program Files\\"},
      {"C:\\", "", "C:\\"},
      {"C:\\Program Files", "Quorlane\\", "C:\\Program Files\\Quorlane\\"},
      {"C:\\", "a\\\\b", "C:\\a\\\\b"},  // only the first pair is reduced
      {"C:\\Мои программы", "Плейер", "C:\\Мои программы\\Плейер"},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeProgramFolder(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
}

TEST(GetDir, FreeSpaceInSixtyFourBits) {
  EXPECT_EQ(FreeMegabytes(8, 512, 2621440), 10240u);             // 10 GiB
  EXPECT_EQ(FreeMegabytes(1, 4096000, 1000), 3906u);             // 4,096,000,000 bytes, rounded down
  EXPECT_EQ(FreeMegabytes(0, 512, 100), 0u);
  EXPECT_EQ(FreeMegabytes(128, 4096, UINT32_MAX), 2147483647u);  // 2^51 bytes still fit
  EXPECT_THROW(FreeMegabytes(UINT32_MAX, UINT32_MAX, UINT32_MAX), std::overflow_error);
  EXPECT_THROW(FreeMegabytes(65536, 65536, UINT32_MAX), std::overflow_error);  // 2^52 MiB
  EXPECT_EQ(FreeSpaceText("c:\\", 10240), " На диске c:\\ свободно: 10240 Mb Требуется для программы: 1 Mb");
}

TEST(GetDir, DriveLines) {
  EXPECT_EQ(DriveLine('C', DriveKind::Fixed, "SYSTEM"), "c: [system]");
  EXPECT_EQ(DriveLine('d', DriveKind::CdRom, "Диск ЁЖ"), "d: [диск ёж]");
  EXPECT_EQ(DriveLine('A', DriveKind::Removable, "ignored"), "a:");
  EXPECT_EQ(DriveLine('N', DriveKind::Remote, "\\\\Server\\Share"), "n: \\\\server\\share");
  EXPECT_EQ(DriveLine('r', DriveKind::RamDisk, ""), "r: []");
  EXPECT_EQ(LowerUtf8("АБВ ЯЮЭ Ѐ Џ abc"), "абв яюэ ѐ џ abc");
}

TEST(GetDir, FolderListLevelsThenSortedSubfolders) {
  size_t levels = 0;
  auto lines = FolderLines("C:\\Program Files\\Quorlane", {"zeta", "Alpha", "beta"}, &levels);
  EXPECT_EQ(lines, (std::vector<std::string>{"C:\\", "Program Files", "Quorlane", "Alpha", "beta", "zeta"}));
  EXPECT_EQ(levels, 3u);
  EXPECT_EQ(FolderAtLine("C:\\Program Files\\Quorlane", lines, levels, 0), "C:\\");
  EXPECT_EQ(FolderAtLine("C:\\Program Files\\Quorlane", lines, levels, 1), "C:\\Program Files");
  EXPECT_EQ(FolderAtLine("C:\\Program Files\\Quorlane", lines, levels, 2), "C:\\Program Files\\Quorlane");
  EXPECT_EQ(FolderAtLine("C:\\Program Files\\Quorlane", lines, levels, 4), "C:\\Program Files\\Quorlane\\beta");

  lines = FolderLines("C:\\", {"Windows"}, &levels);
  EXPECT_EQ(levels, 1u);
  EXPECT_EQ(FolderAtLine("C:\\", lines, levels, 1), "C:\\Windows");
}

TEST(GetDir, ShortensLeadingFoldersFirst) {
  auto chars = [](const std::string& s) { return static_cast<int>(s.size()); };
  const std::string path = "C:\\first\\two\\three\\last";  // 23 characters
  EXPECT_EQ(ShortenPath(path, 23, chars), path);
  EXPECT_EQ(ShortenPath(path, 22, chars), "C:\\...\\two\\three\\last");
  EXPECT_EQ(ShortenPath(path, 20, chars), "C:\\...\\three\\last");
  EXPECT_EQ(ShortenPath(path, 3, chars), "C:\\...\\last");  // never less than the last name
}

}  // namespace
