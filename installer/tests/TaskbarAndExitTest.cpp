// The real Tamberly.exe driven from outside: what it is to the system as a whole. One taskbar
// button whichever page is up, the folder page's start when the installer is started in the
// Windows folder, and the end of the program from every page.
#include "installer/InstallRecord.h"
#include "installer/tests/PagesFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace pages_test {
namespace {

// The process's windows that the taskbar gives a button: shown, not tool windows, and either
// without an owner or asking for a button of their own.
std::vector<HWND> ButtonWindows(DWORD pid) {
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
  } search{pid, {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        const LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
        if (owner == s->pid && IsWindowVisible(w) && !(ex & WS_EX_TOOLWINDOW) &&
            (!GetWindow(w, GW_OWNER) || (ex & WS_EX_APPWINDOW)))
          s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<std::string> TaskbarButtons(DWORD pid) {
  std::vector<std::string> titles;
  for (HWND w : ButtonWindows(pid)) titles.push_back(Text(w));
  return titles;
}

TEST_F(Installer, OneTaskbarButtonWhicheverPageIsUp) {
  const std::vector<std::string> one{"Tamberly"};
  EXPECT_EQ(TaskbarButtons(program_->Id()), one) << "welcome";
  ToFolderPage();
  EXPECT_EQ(TaskbarButtons(program_->Id()), one) << "folder";
  Go(folder_, folder_page::kNextButton, ready_);
  EXPECT_EQ(TaskbarButtons(program_->Id()), one) << "ready";

  // The button minimises the program and brings back the page that was up, and only that one.
  ASSERT_EQ(ButtonWindows(program_->Id()).size(), 1u);
  HWND button = ButtonWindows(program_->Id()).front();
  for (bool fromThePage : {false, true}) {
    SCOPED_TRACE(fromThePage ? "the page's own minimise box" : "the taskbar button");
    PostMessageW(fromThePage ? ready_ : button, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(uidriver::WaitUntil([&] { return IsIconic(button) && !Visible(ready_); })) << "not minimised";
    EXPECT_EQ(TaskbarButtons(program_->Id()), one);
    PostMessageW(button, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(uidriver::WaitUntil([&] { return !IsIconic(button) && Visible(ready_); })) << "not restored";
    EXPECT_TRUE(uidriver::WaitUntil([&] { return ThreadState(ready_).hwndActive == ready_; })) << "not in front";
    EXPECT_FALSE(Visible(welcome_) || Visible(folder_) || Visible(installed_));
    EXPECT_EQ(TaskbarButtons(program_->Id()), one);
  }

  // Over a message box (a damaged record) and on the already-installed page in front of the
  // welcome page.
  Go(ready_, ready_page::kBackButton, folder_);
  Go(folder_, folder_page::kBackButton, welcome_);
  ASSERT_EQ(WriteInstallPath(start_), 1);
  ASSERT_EQ(DamageInstallDate(), ERROR_SUCCESS);
  uidriver::Click(Item(welcome_, welcome_page::kNextButton));
  HWND box = uidriver::WaitMessageBox(program_->Id());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TaskbarButtons(program_->Id()), one) << "message box";
  EXPECT_NE(GetWindow(box, GW_OWNER), nullptr);
  uidriver::PressButton(box, IDOK);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return !IsWindow(box) || !Visible(box); }));
  ASSERT_EQ(WriteInstallDate(), 1);
  Go(welcome_, welcome_page::kNextButton, installed_, false);
  EXPECT_EQ(TaskbarButtons(program_->Id()), one) << "already installed";
}

// Wherever it was started (the Windows folder, a folder beside it, its own folder), the folder
// page opens in the Program Files folder that the installer sees: where the program belongs.
TEST_F(Installer, WhereverItWasStartedTheFolderPageOpensInProgramFiles) {
  const std::string copy = start_ + "\\Tamberly.exe";
  ASSERT_TRUE(CopyFileW(gExe.c_str(), win::Wide(copy).c_str(), TRUE));
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::string system = win::Utf8(windows);
  const std::string sibling = system + "-копия";
  RemoveTree(sibling);
  MakeFolder(sibling);
  std::string upper = system + "\\SYSTEM32";
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  for (const std::string& current : {system + "\\system32", upper, system, sibling, start_, TempFolder()}) {
    SCOPED_TRACE(current);
    program_.reset();
    ASSERT_NO_FATAL_FAILURE(Start(current, win::Wide(copy)));
    ToFolderPage(false);
    EXPECT_EQ(Text(Item(folder_, folder_page::kChosenFolder)), ProgramFiles());
    const std::vector<std::string> lines = ListLines(Item(folder_, folder_page::kFolders));
    EXPECT_NE(std::find(lines.begin(), lines.end(), start_.substr(start_.find_last_of('\\') + 1)), lines.end());
  }
  program_.reset();
  RemoveTree(sibling);
}

// Every page's "Выход", and its close box, end the program at once.
TEST_F(Installer, EveryPageEndsTheProgramWithoutAQuestion) {
  struct Way {
    const char* name;
    std::function<void()> reach;
    std::function<HWND()> page;
    int exit;
  };
  const Way ways[] = {
      {"welcome", [] {}, [&] { return welcome_; }, welcome_page::kExitButton},
      {"folder", [&] { ToFolderPage(); }, [&] { return folder_; }, folder_page::kExitButton},
      {"ready", [&] { ToFolderPage(); Go(folder_, folder_page::kNextButton, ready_); }, [&] { return ready_; }, ready_page::kExitButton},
      {"already installed",
       [&] {
         ASSERT_EQ(WriteInstallPath(start_), 1);
         ASSERT_EQ(WriteInstallDate(), 1);
         Go(welcome_, welcome_page::kNextButton, installed_, false);
       },
       [&] { return installed_; }, installed_page::kExitButton},
  };
  bool first = true;
  for (const Way& way : ways) {
    for (bool closeBox : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (closeBox ? ", close box" : ", Выход"));
      if (!first) {
        program_.reset();
        RemoveRecord();
        Start(start_);
      }
      first = false;
      way.reach();
      HWND page = way.page();
      ASSERT_TRUE(Visible(page));
      if (closeBox)
        PostMessageW(page, WM_SYSCOMMAND, SC_CLOSE, 0);
      else
        uidriver::Click(Item(page, way.exit));
      // A question would have to come while the program still runs: look for one until it ends.
      bool asked = false;
      EXPECT_TRUE(uidriver::WaitUntil([&] {
        if (uidriver::FindMessageBox(program_->Id())) asked = true;
        return program_->WaitExit(0);
      })) << "the program did not end";
      EXPECT_FALSE(asked) << "a message box came before the end";
      EXPECT_EQ(program_->ExitCode(), 0u);
    }
  }
}

// With a CD drive e: in the prefix.

}  // namespace
}  // namespace pages_test
