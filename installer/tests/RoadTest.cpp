// The real Tamberly.exe driven from outside along the whole road: installing, what the
// installation leaves (the record, the program files, the shortcut, a converter that converts),
// installing again, removing, and what a failed installation leaves.
#include "installer/InstallRecord.h"
#include "installer/InstallSteps.h"
#include "installer/tests/TestFolders.h"
#include "installer/Product.h"
#include "installer/tests/Installed.h"
#include "installer/tests/PagesFixture.h"
#include "win32/Handles.h"
#include "tests/driver/Scratch.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pages_test {
namespace {

const char kFinished[] = "Установка закончена";
const char kNotInstalled[] = " Установка не выполнена";

// The program files as a folder lists them.
std::vector<std::string> SortedProgramFiles() {
  std::vector<std::string> names(product::kProgramFiles.begin(), product::kProgramFiles.end());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SortedFiles(const std::string& folder) {
  std::vector<std::string> names = install::ListFiles(folder);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) { return testsupport::ReadBytes(win::Wide(path)); }

// Opens only when no one else has the file open.
bool OpensUnshared(const std::string& path) {
  HANDLE file = CreateFileW(win::Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

class Road : public Installer {
 protected:
  void SetUp() override {
    Installer::SetUp();
    name_ = "Тест Quorlane " + scratch::RunTag();
    target_ = "C:\\Program Files\\" + name_;
    link_ = install::GetSpecialFolderPath(nullptr, 0) + "QUORLANE.lnk";
    Clean();
  }
  void TearDown() override {
    Installer::TearDown();
    Clean();
  }
  void Clean() {
    for (const std::string& file : install::ListFiles(target_))
      SetFileAttributesW(win::Wide(target_ + "\\" + file).c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveTree(target_);
    DeleteFileW(win::Wide(link_).c_str());
  }

  // A fresh installer started in C:\Program Files, through the folder page to the ready page.
  void ToReadyPage(const std::string& name) {
    program_.reset();
    ASSERT_NO_FATAL_FAILURE(Start("C:\\Program Files"));
    ASSERT_TRUE(installer_road::ToReadyPage(Pages(), win::Wide(name)));
  }

  // Presses a button that starts an install or a removal, and follows it to its end.
  installer_road::Outcome Press(HWND page, int button) {
    installer_road::Outcome outcome = installer_road::Run(*program_, Pages(), Item(page, button));
    EXPECT_TRUE(outcome.ended) << "the procedure did not end";
    return outcome;
  }

  // No record, no shortcut: nothing points at a folder without its program.
  void ExpectNothingPointsAtTheFolder() {
    std::string path, date;
    EXPECT_FALSE(ReadInstallRecord(path, date)) << path;
    EXPECT_FALSE(install::FileExists(link_));
  }

  std::string name_, target_, link_;
};

TEST_F(Road, FirstInstallThenConvertThenReinstallThenRemove) {
  ToReadyPage(name_);
  EXPECT_EQ(Text(Item(ready_, ready_page::kTarget)), target_);
  const ULONGLONG start = GetTickCount64();
  installer_road::Outcome install = Press(ready_, ready_page::kInstallButton);
  const double seconds = static_cast<double>(GetTickCount64() - start) / 1000;
  std::printf("Время установки (от \"Установить ->\" до конца установки): %.2f с\n", seconds);
  EXPECT_TRUE(install.messages.empty()) << install.messages.front();
  // Whatever of the three texts could be caught on the way, in their order, ending in the last.
  const std::vector<std::string> order = {" Инсталляция выполнена успешно. Однако, подождите немного...",
                                          "Подождите немного...", kFinished};
  ASSERT_FALSE(install.statuses.empty());
  EXPECT_EQ(install.statuses.back(), kFinished);
  EXPECT_TRUE(std::includes(order.begin(), order.end(), install.statuses.begin(), install.statuses.end(),
                            [&](const std::string& a, const std::string& b) {
                              return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
                            }));

  // The record, the six files and nothing else, the shortcut.
  std::string path, date;
  ASSERT_TRUE(ReadInstallRecord(path, date));
  EXPECT_EQ(path, target_);
  EXPECT_FALSE(date.empty());
  std::vector<std::string> installed = SortedProgramFiles();
  installed.push_back(product::kUninstaller);
  std::sort(installed.begin(), installed.end());
  EXPECT_EQ(SortedFiles(target_), installed);
  installed::Shortcut link = installed::ReadShortcut(link_);
  EXPECT_EQ(link.target, target_ + "\\QUORLANE.EXE");
  EXPECT_EQ(link.arguments, "/H");
  EXPECT_EQ(link.folder, target_);
  EXPECT_EQ(link.icon, target_ + "\\QUORLANE.EXE");
  EXPECT_EQ(link.iconIndex, 0);

  // The converter, started as the shortcut starts it, converts the sample text.
  {
    Program quorlane(win::Wide(link.target), win::Wide(link.folder), L"", win::Wide(link.arguments));
    HWND main = uidriver::WaitTopWindow(quorlane.Id(), L"TfrmMain1");
    ASSERT_NE(main, nullptr);
    HWND convert = uidriver::FindChild(main, L"Button", L"Выбрать файл и преобразовать ");
    ASSERT_NE(convert, nullptr);
    uidriver::Click(convert);
    HWND open = uidriver::WaitFileDialog(quorlane.Id(), L"Выберите текстовый файл для преобразования");
    ASSERT_NE(open, nullptr);
    uidriver::AcceptFileDialog(open, win::Wide(target_ + "\\Test1.txt"));
    HWND save = uidriver::WaitFileDialog(quorlane.Id(), L"Задайте имя для преобразованного файла ");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(win::Utf8(uidriver::FileNameBox(save)), "Test1_.txt");
    uidriver::AcceptFileDialog(save);
    const std::string output = target_ + "\\Test1_.txt";
    // The window holds its output unshared while it converts and shows its button again only
    // after it has closed the file: both together mean the output is whole.
    ASSERT_TRUE(uidriver::WaitUntil([&] { return IsWindowVisible(convert) && OpensUnshared(output); }));
    // The sample's three lines of 26, 68 and 16 bytes, each padded to a multiple of 26.
    const std::string sample = ReadFile(target_ + "\\Test1.txt");
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < sample.size(); at = end + 2) {
      end = sample.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      lines.push_back(sample.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(lines[0].size(), 26u);
    ASSERT_EQ(lines[1].size(), 68u);
    ASSERT_EQ(lines[2].size(), 16u);
    const std::string expected = lines[0] + lines[1] + std::string(10, ' ') + lines[2] + std::string(10, ' ');
    EXPECT_EQ(ReadFile(output), expected);
    EXPECT_EQ(expected.size(), 130u);
    uidriver::Click(uidriver::FindChild(main, L"Button", L"Выход"));
    EXPECT_TRUE(quorlane.WaitExit(10000));
  }

  // The next run opens the already-installed page with the folder's files.
  program_.reset();
  Start(start_);
  ASSERT_NO_FATAL_FAILURE(Go(welcome_, welcome_page::kNextButton, installed_, false));
  HWND memo = Item(installed_, installed_page::kFiles);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return MemoLines(memo).size() == 8; }));
  std::vector<std::string> listed = MemoLines(memo);
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> eight = installed;
  eight.push_back("Test1_.txt");
  std::sort(eight.begin(), eight.end());
  EXPECT_EQ(listed, eight);
  EXPECT_EQ(Text(Item(installed_, installed_page::kFolderCaption)), "Папка: " + target_);

  // Installing again writes no record and shows no box; the files come back whole.
  DeleteFileW(win::Wide(target_ + "\\text1.gif").c_str());
  installer_road::Outcome again = Press(installed_, installed_page::kReinstallButton);
  EXPECT_TRUE(again.messages.empty()) << again.messages.front();
  EXPECT_EQ(again.statuses.back(), kFinished);
  ASSERT_TRUE(ReadInstallRecord(path, date));
  EXPECT_EQ(path, target_);
  EXPECT_TRUE(install::FileExists(target_ + "\\text1.gif"));
  EXPECT_FALSE(install::FileExists(target_ + "\\ARXIV.EXE"));

  // Removal with a file of the user's own: it and the folder stay, the record goes.
  installer_road::Outcome removal = Press(installed_, installed_page::kRemoveButton);
  EXPECT_EQ(removal.messages,
            (std::vector<std::string>{
                "Удаление неполное: возможно, у Вас нет прав администратора\r\nили в папке остались Ваши файлы",
                "Программа удалена из реестра."}));
  EXPECT_FALSE(removal.pageUsableBehindABox);
  EXPECT_TRUE(IsWindowEnabled(welcome_) && IsWindowEnabled(installed_));  // and all usable again after
  EXPECT_EQ(SortedFiles(target_), std::vector<std::string>{"Test1_.txt"});
  EXPECT_EQ(MemoLines(memo), std::vector<std::string>{"Test1_.txt"});
  EXPECT_FALSE(ReadInstallRecord(path, date));
}

TEST_F(Road, CleanRemovalLeavesTheVendorKeyAndNoShortcut) {
  ToReadyPage(name_);
  ASSERT_EQ(Press(ready_, ready_page::kInstallButton).statuses.back(), kFinished);
  // Back twice to the welcome page: "Далее ->" now finds the record.
  ASSERT_NO_FATAL_FAILURE(Go(ready_, ready_page::kBackButton, folder_));
  ASSERT_NO_FATAL_FAILURE(Go(folder_, folder_page::kBackButton, welcome_));
  ASSERT_NO_FATAL_FAILURE(Go(welcome_, welcome_page::kNextButton, installed_, false));
  installer_road::Outcome removal = Press(installed_, installed_page::kRemoveButton);
  EXPECT_EQ(removal.messages, std::vector<std::string>{"Программа удалена из реестра."});
  EXPECT_FALSE(install::FolderExists(target_));
  HKEY vendor = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zembrook", 0, KEY_READ | KEY_WOW64_32KEY, &vendor), 0);
  if (vendor) RegCloseKey(vendor);
  EXPECT_FALSE(install::FileExists(link_));
}

TEST_F(Road, AReadOnlyProgramFileIsReplacedWithoutAWord) {
  ToReadyPage(name_);
  ASSERT_EQ(Press(ready_, ready_page::kInstallButton).statuses.back(), kFinished);
  SetFileAttributesW(win::Wide(target_ + "\\QuorHLP.htm").c_str(), FILE_ATTRIBUTE_READONLY);
  installer_road::Outcome again = Press(ready_, ready_page::kInstallButton);
  // Nothing is deleted before the payload runs, and the payload puts its own file in place.
  EXPECT_TRUE(again.messages.empty()) << again.messages.front();
  EXPECT_EQ(again.statuses.back(), kFinished);
  EXPECT_FALSE(GetFileAttributesW(win::Wide(target_ + "\\QuorHLP.htm").c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(Road, AFolderThatCannotBeMadeStopsTheInstallation) {
  ToReadyPage(name_ + "\\" + "x");  // below a file: made impossible first
  ASSERT_TRUE(install::MakeFolders("C:\\Program Files"));
  std::ofstream(win::Wide(target_).c_str()) << "a file where the folder would go";
  installer_road::Outcome install = Press(ready_, ready_page::kInstallButton);
  EXPECT_EQ(install.messages, std::vector<std::string>{"Не удалось создать папку:\r\n" + target_ + "\\x"});
  EXPECT_EQ(install.statuses.back(), kNotInstalled);
  ExpectNothingPointsAtTheFolder();
  DeleteFileW(win::Wide(target_).c_str());
}

// ---- Run against a build whose payload fails without unpacking anything ----------------------

using FailingPayload = Road;

TEST_F(FailingPayload, AFailingPayloadIsNeverReportedAsFinished) {
  ToReadyPage(name_);
  installer_road::Outcome install = Press(ready_, ready_page::kInstallButton);
  EXPECT_EQ(install.messages, std::vector<std::string>{"Распаковка файлов программы не удалась (код 7)."});
  ASSERT_FALSE(install.statuses.empty());
  EXPECT_EQ(install.statuses.back(), kNotInstalled);
  EXPECT_EQ(std::count(install.statuses.begin(), install.statuses.end(), kFinished), 0);
  ExpectNothingPointsAtTheFolder();
}

// A failed installation takes away the program folder if it made it, and leaves a folder that
// was there before, with whatever the user keeps in it.
TEST_F(FailingPayload, AFailedInstallRemovesTheFolderItMadeAndNoOther) {
  const struct {
    const char* what;
    bool folderBefore;
    std::vector<std::string> filesBefore;
  } cases[] = {
      {"a folder made by the installation", false, {}},
      {"an empty folder that was there", true, {}},
      {"a folder with a file of the user's", true, {"мой текст.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    if (c.folderBefore) {
      ASSERT_TRUE(install::MakeFolders(target_));
    }
    for (const std::string& name : c.filesBefore) MakeFile(target_ + "\\" + name);
    ASSERT_NO_FATAL_FAILURE(ToReadyPage(name_));
    installer_road::Outcome install = Press(ready_, ready_page::kInstallButton);
    EXPECT_EQ(install.messages, std::vector<std::string>{"Распаковка файлов программы не удалась (код 7)."});
    ASSERT_FALSE(install.statuses.empty());
    EXPECT_EQ(install.statuses.back(), kNotInstalled);
    ExpectNothingPointsAtTheFolder();
    EXPECT_EQ(install::FolderExists(target_), c.folderBefore)
        << "in it: " << ::testing::PrintToString(uidriver::FolderEntries(win::Wide(target_)));
    if (c.folderBefore) {
      EXPECT_EQ(uidriver::FolderEntries(win::Wide(target_)), c.filesBefore);
    }
    EXPECT_TRUE(install::FolderExists("C:\\Program Files"));
  }
}

}  // namespace
}  // namespace pages_test
