/*
 * Runs typed folder paths through CheckProgramFolder with fixed places and compares the problem
 * found, the component at fault and the folder as cleaned up. Each test takes one group of rules.
 * The last one hands the result on to ProblemText and looks for key phrases in the message.
 */
#include "installer/FolderPlace.h"

#include <gtest/gtest.h>

namespace {

using namespace folder_place;
using Problem = Check::Problem;

// The Windows folder, the Program Files folders and the length of the longest file name, fixed so
// that the expected results do not hang on the machine's own. The 12 enters the sum in the length
// test below.
const Places kPlaces = {"C:\\Windows", {"C:\\Program Files", "C:\\Program Files (x86)"}, 12};

TEST(FolderPlace, RefusesWhatWindowsWouldReadOtherwise) {
  const struct {
    const char* typed;
    Problem problem;
    // The part at fault as typed, with its dot or blank; empty when the path as a whole is refused
    // or nothing is wrong.
    const char* component;
  } cases[] = {
      {"C:\\Program Files\\Quorlane", Problem::None, ""},
      {"D:\\Программы\\Плейер", Problem::None, ""},
      {"C:\\Program Files\\Quorlane.", Problem::TrailingDotOrBlank, "Quorlane."},
      {"C:\\Program Files\\Quorlane ", Problem::TrailingDotOrBlank, "Quorlane "},
      {"C:\\Tools. \\Quorlane", Problem::TrailingDotOrBlank, "Tools. "},
      {"C:\\...\\Quorlane", Problem::TrailingDotOrBlank, "..."},
      {"C:\\Program Files\\..\\Quorlane", Problem::NotFullPath, ".."},
      {"C:\\Program Files\\.\\Quorlane", Problem::NotFullPath, "."},
      {"\\\\?\\C:\\Program Files\\Quorlane", Problem::DevicePath, ""},
      {"\\\\.\\C:\\Program Files\\Quorlane", Problem::DevicePath, ""},
      {"//?/C:/Program Files/Quorlane", Problem::DevicePath, ""},
      {"\\??\\C:\\Quorlane", Problem::DevicePath, ""},
      {"\\\\server\\share\\Quorlane", Problem::NetworkPath, ""},
      {"C:\\Program Files\\Quorlane:stream", Problem::ForbiddenCharacter, "Quorlane:stream"},
      {"C:\\Program Files\\Quor?lane", Problem::ForbiddenCharacter, "Quor?lane"},
      {"C:\\Program Files\\Quor\tlane", Problem::ForbiddenCharacter, "Quor\tlane"},
      {"C:\\Program Files\\NUL", Problem::DeviceName, "NUL"},
      {"C:\\Program Files\\com1.txt", Problem::DeviceName, "com1.txt"},
      {"C:\\Program Files\\Lpt9 .x", Problem::DeviceName, "Lpt9 .x"},
      {"C:\\Program Files\\COM0", Problem::None, ""},
      {"C:\\Program Files\\CONSOLE", Problem::None, ""},
      {"Quorlane", Problem::NotFullPath, ""},
      {"C:Quorlane", Problem::NotFullPath, ""},
      {"", Problem::NotFullPath, ""},
  };
  for (const auto& c : cases) {
    const Check check = CheckProgramFolder(c.typed, kPlaces);
    EXPECT_EQ(check.problem, c.problem) << c.typed;
    EXPECT_EQ(check.component, c.component) << c.typed;
  }
}

// The last row keeps its backslash, because "c:" alone would mean the current folder of that
// drive. The folder is filled in there even though a root is refused as a program folder.
TEST(FolderPlace, TurnsSlashesAndDropsRepeatedAndTrailingBackslashes) {
  const struct {
    const char *typed, *folder;
  } cases[] = {
      {"C:/Program Files/Quorlane", "C:\\Program Files\\Quorlane"},
      {"C:\\Program Files\\\\Quorlane\\", "C:\\Program Files\\Quorlane"},
      {"C:\\Program Files/\\/Quorlane//", "C:\\Program Files\\Quorlane"},
      {"c:\\", "c:\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckProgramFolder(c.typed, kPlaces).folder, c.folder) << c.typed;
}

TEST(FolderPlace, RefusesRootsTheWindowsFolderAndProgramFilesItself) {
  const struct {
    const char* typed;
    Problem problem;
  } cases[] = {
      {"C:\\", Problem::DriveRoot},
      {"d:/", Problem::DriveRoot},
      {"E:\\\\", Problem::DriveRoot},
      {"C:\\Windows", Problem::WindowsFolder},
      {"c:\\WINDOWS\\", Problem::WindowsFolder},
      {"C:\\Windows\\System32\\Quorlane", Problem::WindowsFolder},
      {"C:\\Windows Tools\\Quorlane", Problem::None},  // only a name that begins the same
      {"C:\\WindowsApps", Problem::None},
      {"C:\\Program Files", Problem::ProgramFilesFolder},
      {"c:\\program files (x86)\\", Problem::ProgramFilesFolder},
      {"C:/Program Files", Problem::ProgramFilesFolder},
      {"C:\\Program Files\\Quorlane", Problem::None},
      {"C:\\Program Files (x86)\\Zembrook\\Quorlane", Problem::None},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckProgramFolder(c.typed, kPlaces).problem, c.problem) << c.typed;
}

// Windows takes 259 UTF-16 units of a file's path. With the longest name 12 units long, the
// folder may have 259 - 1 - 12 = 246; Cyrillic counts one unit a letter, a four-byte character two.
TEST(FolderPlace, RefusesAFolderWhoseLongestFileWouldPassTheLimit) {
  const std::string base = "C:\\";  // 3 units
  // 3 + 243 = 246 units is the longest folder that fits; one letter more makes 247.
  EXPECT_TRUE(CheckProgramFolder(base + std::string(243, 'a'), kPlaces).Ok());
  EXPECT_EQ(CheckProgramFolder(base + std::string(244, 'a'), kPlaces).problem, Problem::TooLong);
  // In UTF-8 these 243 letters take 486 bytes, so a limit counted in bytes would refuse a folder
  // that fits.
  std::string cyrillic;
  for (int i = 0; i < 243; ++i) cyrillic += "я";
  EXPECT_TRUE(CheckProgramFolder(base + cyrillic, kPlaces).Ok());
  EXPECT_EQ(CheckProgramFolder(base + cyrillic + "я", kPlaces).problem, Problem::TooLong);
  // U+1F600 is a surrogate pair: 242 letters and it make 244 units.
  EXPECT_EQ(CheckProgramFolder(base + std::string(242, 'a') + "\xF0\x9F\x98\x80", kPlaces).problem, Problem::TooLong);
  // 3 + 241 + 2 = 246, so with the pair it just fits.
  EXPECT_TRUE(CheckProgramFolder(base + std::string(241, 'a') + "\xF0\x9F\x98\x80", kPlaces).Ok());
  // A longer name leaves less.
  Places longer = kPlaces;
  // Now 259 - 1 - 30 = 228 units are left for the folder, 225 of them after "C:\".
  longer.longestFileName = 30;
  EXPECT_EQ(CheckProgramFolder(base + std::string(226, 'a'), longer).problem, Problem::TooLong);
  EXPECT_TRUE(CheckProgramFolder(base + std::string(225, 'a'), longer).Ok());
  // 1 + 1 + 2 units, from 1 + 2 + 4 bytes.
  EXPECT_EQ(Utf16Length("aя\xF0\x9F\x98\x80"), 4u);
}

// Looks for pieces of the message and not the whole, so the wording around them can change without
// breaking the test.
TEST(FolderPlace, TheRefusalSaysWhatIsWrong) {
  const struct {
    const char* typed;
    const char* says;
  } cases[] = {
      {"C:\\Program Files\\Quorlane.", "\"Quorlane.\" кончается точкой или пробелом"},
      {"\\\\?\\C:\\Quorlane", "\\\\?\\"},
      {"C:\\", "корневая папка диска"},
      {"C:\\Windows\\Quorlane", "Папка Windows"},
      {"C:\\Program Files", "например C:\\Program Files\\Quorlane."},
      {"C:\\Program Files\\NUL", "\"NUL\" Windows отдаёт устройству"},
  };
  for (const auto& c : cases) {
    // The last argument is the Program Files folder from which the message builds its example, as
    // the row for C:\Program Files expects.
    const std::string text = ProblemText(CheckProgramFolder(c.typed, kPlaces), c.typed, "C:\\Program Files");
    EXPECT_NE(text.find(c.typed), std::string::npos) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("ссылк"), std::string::npos) << text;  // none of these is a link
  }
}

}  // namespace
