// What the tests that drive the real Tamberly.exe from outside share: the installer under test,
// one started installer as a fixture, and the reading of its controls. The program runs as
// installer_pages_test TAMBERLY.EXE [gtest options].
#pragma once

#include "installer/pages/PageIds.h"
#include "installer/tests/InstallerRoad.h"
#include "tests/driver/Driver.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pages_test {

using uidriver::Program;
using uidriver::RemoveTree;

extern std::wstring gExe;  // the installer under test

int Scale(int pixels);  // 96-DPI pixels on this screen
bool Visible(HWND window);
GUITHREADINFO ThreadState(HWND window);
HWND Focus(HWND window);
// Makes a window the foreground one and waits until its own thread has taken the change in.
bool Activate(HWND window);
SIZE ClientSize(HWND window);
std::string Text(HWND window);
std::vector<std::string> ListLines(HWND list);
std::string ComboLine(HWND combo, LRESULT line);
std::string ComboSelected(HWND combo);
std::vector<std::string> MemoLines(HWND memo);  // sorted
// Mouse clicks on a list line, posted like the system posts them; returns once the first click
// has highlighted the line (what a double click does comes later).
void ClickLine(HWND list, int line, bool twice);
int LineOf(HWND list, const std::string& text);
void PressKey(HWND control, WPARAM key);
// The folder page's free-space line for a drive root, with the megabytes the system gives now.
void ExpectFreeSpaceLine(const std::string& line, const std::string& root);

void RemoveRecord();
// The record's date stored as a number, which no date can be read back from; the open's outcome.
LSTATUS DamageInstallDate();
void MakeFolder(const std::string& path);
void MakeFile(const std::string& path);
std::string TempFolder();  // %TEMP% with an upper-case drive letter and no trailing backslash
std::string ProgramFiles();  // the Program Files folder that the installer sees
void Shoot(HWND window, const wchar_t* name);  // a screenshot beside the installer

// One installer, started in a folder of its own with three subfolders; the record is removed
// before and after.
class Installer : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Start(const std::string& folder, const std::wstring& exe = gExe);
  HWND Item(HWND page, int id) const { return GetDlgItem(page, id); }
  installer_road::Pages Pages() const { return {welcome_, folder_, ready_, installed_}; }
  // Presses a button on page and waits until shown is shown and, unless told otherwise, page
  // hidden.
  void Go(HWND page, int button, HWND shown, bool hides = true);
  // Welcome -> folder page, and the first filling of its lists; the page opens in Program Files,
  // and, unless told otherwise, the test's own folder there is opened.
  void ToFolderPage(bool openStart = true);
  // Opens a subfolder of the page's open folder by a double click on its line.
  void OpenSubfolder(const std::string& name);
  bool Ended();

  std::string start_;
  std::unique_ptr<Program> program_;
  HWND welcome_ = nullptr, folder_ = nullptr, ready_ = nullptr, installed_ = nullptr;
};

}  // namespace pages_test
