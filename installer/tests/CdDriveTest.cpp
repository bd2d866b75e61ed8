// The real Tamberly.exe driven from outside, in a prefix with a CD drive e: and a network drive
// f: (tests/with-cd-drive.sh makes them): the folder page refuses any drive but a hard disk, and
// names a network drive through System32's own DLL.
#include "installer/tests/PagesFixture.h"
#include "win32/Handles.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pages_test {
namespace {

class CdDrive : public Installer {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetDriveTypeW(L"e:\\"), static_cast<UINT>(DRIVE_CDROM)) << "run under tests/with-cd-drive.sh";
    Installer::SetUp();
  }

  // The one "Выберите жесткий диск", answered; then the page is on drive C.
  void ExpectOneMessageThenDriveC() {
    HWND box = uidriver::WaitMessageBox(program_->Id());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(win::Utf8(uidriver::MessageBoxText(box)), "Выберите жесткий диск");
    uidriver::PressButton(box, IDOK);
    ASSERT_TRUE(uidriver::WaitUntil([&] { return !IsWindow(box) || !Visible(box); }));
    uidriver::Sync(folder_);
    HWND statusBar = Item(folder_, folder_page::kStatus);
    ASSERT_TRUE(uidriver::WaitUntil([&] { return !uidriver::StatusText(statusBar).empty(); }));
    EXPECT_EQ(uidriver::FindMessageBox(program_->Id()), nullptr);
    EXPECT_EQ(ComboSelected(Item(folder_, folder_page::kDrives)).substr(0, 4), "c: [");
    ExpectFreeSpaceLine(win::Utf8(uidriver::StatusText(statusBar)), "c:\\");
    EXPECT_EQ(Text(Item(folder_, folder_page::kChosenFolder)).substr(0, 3), "C:\\");
  }
};

TEST_F(CdDrive, PickingItGivesOneMessageAndDriveC) {
  ToFolderPage();
  HWND combo = Item(folder_, folder_page::kDrives);
  std::vector<std::string> lines;
  for (LRESULT i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) lines.push_back(ComboLine(combo, i));
  auto e = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.substr(0, 2) == "e:"; });
  ASSERT_NE(e, lines.end());
  EXPECT_EQ(e->substr(0, 4), "e: [");
  ASSERT_TRUE(std::is_sorted(lines.begin(), lines.end()));

  // What the list sends when the user picks a line.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(e - lines.begin()), 0);
  PostMessageW(folder_, WM_COMMAND, MAKEWPARAM(folder_page::kDrives, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  ExpectOneMessageThenDriveC();
  EXPECT_EQ(Text(Item(folder_, folder_page::kChosenFolder)), start_);  // C was the open folder's drive already
}

// Started from a CD, the folder page opens where the program belongs, on the hard disk, with no
// message to tell that the CD is none.
TEST_F(CdDrive, StartedFromItTheFolderPageOpensInProgramFiles) {
  program_.reset();
  Start("E:\\");
  ToFolderPage(false);
  EXPECT_EQ(uidriver::FindMessageBox(program_->Id()), nullptr);
  EXPECT_EQ(Text(Item(folder_, folder_page::kChosenFolder)), ProgramFiles());
  EXPECT_EQ(ComboSelected(Item(folder_, folder_page::kDrives)).substr(0, 4), "c: [");
  EXPECT_EQ(ListLines(Item(folder_, folder_page::kFolders)).front(), "C:\\");
}

// The paths of the DLLs loaded into a process, in lower case.
std::vector<std::string> LoadedModules(DWORD pid) {
  std::vector<std::string> paths;
  win::File snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));  // INVALID_HANDLE_VALUE on failure
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!snapshot || !Module32FirstW(snapshot.Get(), &entry)) return paths;
  do {
    std::wstring path = entry.szExePath;
    CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
    paths.push_back(win::Utf8(path));
  } while (Module32NextW(snapshot.Get(), &entry));
  return paths;
}

// Listing a network drive asks the system for its remote name through mpr.dll. Started from a
// folder that holds a DLL of that name, the installer still takes System32's, and nothing at all
// from its own folder.
TEST_F(CdDrive, ANetworkDriveIsNamedThroughSystem32sMprAlone) {
  ASSERT_EQ(GetDriveTypeW(L"f:\\"), static_cast<UINT>(DRIVE_REMOTE));
  const std::string copy = start_ + "\\Tamberly.exe";
  ASSERT_TRUE(CopyFileW(gExe.c_str(), win::Wide(copy).c_str(), TRUE));
  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::string systemFolder = win::Utf8(system);
  ASSERT_TRUE(CopyFileW(win::Wide(PLANTED_MPR).c_str(), win::Wide(start_ + "\\mpr.dll").c_str(), TRUE));
  ASSERT_NO_FATAL_FAILURE(Start(start_, win::Wide(copy)));
  ToFolderPage();

  HWND combo = Item(folder_, folder_page::kDrives);
  std::vector<std::string> lines;
  for (LRESULT i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) lines.push_back(ComboLine(combo, i));
  // Wine knows no remote name for a drive that is a local folder: the line is the letter and a
  // space, the name after it empty (the planted DLL would have named it).
  EXPECT_NE(std::find(lines.begin(), lines.end(), "f: "), lines.end());
  for (const std::string& line : lines) EXPECT_EQ(line.find("planted"), std::string::npos) << line;

  const auto lower = [](std::string text) {
    std::wstring wide = win::Wide(text);
    CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return win::Utf8(wide);
  };
  const std::string lowerSystem = lower(systemFolder), lowerStart = lower(start_);
  bool mpr = false;
  for (const std::string& module : LoadedModules(program_->Id())) {
    SCOPED_TRACE(module);
    if (module.size() >= 8 && module.substr(module.size() - 8) == "\\mpr.dll") {
      mpr = true;
      EXPECT_EQ(module, lowerSystem + "\\mpr.dll");
    }
    if (module != lower(copy)) {  // only the program itself comes from its folder
      EXPECT_NE(module.rfind(lowerStart + "\\", 0), 0u);
    }
  }
  EXPECT_TRUE(mpr) << "mpr.dll was never loaded";
}

}  // namespace
}  // namespace pages_test
