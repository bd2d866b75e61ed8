#include "installer/InstallSteps.h"
#include "installer/tests/TestFolders.h"
#include "installer/ModalWait.h"
#include "installer/ProgramFolder.h"

#include <gtest/gtest.h>

#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tests/driver/Driver.h"
#include "win32/Handles.h"
#include "win32/Text.h"
#include "tests/driver/Scratch.h"
#include "tests/support/FileBytes.h"

namespace {

std::string ReadAll(const std::string& path) { return testsupport::ReadBytes(win::Wide(path)); }

class InstallSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    dir_ = win::Utf8(temp) + "Шаги установки " + scratch::RunTag();
    ASSERT_TRUE(install::MakeFolders(dir_ + "\\вложенная\\папка"));
  }
  void TearDown() override {
    uidriver::RemoveTree(dir_);
    CoUninitialize();
  }
  std::string dir_;
};

TEST_F(InstallSteps, ShortcutReadsBackThroughTheShell) {
  std::string desktop = install::GetSpecialFolderPath(nullptr, 0);
  ASSERT_FALSE(desktop.empty());
  EXPECT_EQ(desktop.back(), '\\');
  EXPECT_TRUE(install::FolderExists(desktop));

  const std::string target = dir_ + "\\QUORLANE.EXE";
  const std::string link = dir_ + "\\QUORLANE.lnk";
  ASSERT_TRUE(install::CreateShortcut(target, link, dir_, "/H", target, 0));

  win::Com<IShellLinkW> shell;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                            shell.PutVoid()));
  win::Com<IPersistFile> file;
  ASSERT_HRESULT_SUCCEEDED(shell->QueryInterface(IID_IPersistFile, file.PutVoid()));
  ASSERT_HRESULT_SUCCEEDED(file->Load(win::Wide(link).c_str(), STGM_READ));
  wchar_t text[1024];
  ASSERT_HRESULT_SUCCEEDED(shell->GetPath(text, 1024, nullptr, SLGP_RAWPATH));
  EXPECT_EQ(win::Utf8(text), target);
  ASSERT_HRESULT_SUCCEEDED(shell->GetArguments(text, 1024));
  EXPECT_EQ(win::Utf8(text), "/H");
  ASSERT_HRESULT_SUCCEEDED(shell->GetWorkingDirectory(text, 1024));
  EXPECT_EQ(win::Utf8(text), dir_);
  int icon = -1;
  ASSERT_HRESULT_SUCCEEDED(shell->GetIconLocation(text, 1024, &icon));
  EXPECT_EQ(win::Utf8(text), target);
  EXPECT_EQ(icon, 0);
}

TEST_F(InstallSteps, ResourceIsWrittenAfreshByteForByte) {
  const std::string out = dir_ + "\\ARXIV.EXE";
  { std::ofstream(win::Wide(out).c_str(), std::ios::binary) << std::string(100000, 'x'); }  // a stale, longer file
  install::ExtractResourceToFile("EXEFILE", "STEPSDATA", out);
  std::string expected = ReadAll(RES_BMP);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadAll(out), expected);
  EXPECT_THROW(install::ExtractResourceToFile("EXEFILE", "NOSUCH", out), std::runtime_error);
}

TEST_F(InstallSteps, RunsInItsFolderAndReportsTheExitCode) {
  const std::string probe = dir_ + "\\probe program.exe";
  ASSERT_TRUE(CopyFileW(win::Wide(PROBE_EXE).c_str(), win::Wide(probe).c_str(), FALSE));
  install::ProcessResult r = install::RunAndWait(probe, dir_, 60000);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 7u);
  EXPECT_TRUE(install::FileExists(dir_ + "\\probe.txt"));

  EXPECT_FALSE(install::RunAndWait(dir_ + "\\missing.exe", dir_, 1000).started);
}

TEST_F(InstallSteps, ListsPlainFilesOnly) {
  for (const char* name : {"a.txt", "Скрытый.txt"}) std::ofstream(win::Wide(dir_ + "\\" + name).c_str()) << "x";
  SetFileAttributesW(win::Wide(dir_ + "\\Скрытый.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  std::vector<std::string> names = install::ListFiles(dir_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "Скрытый.txt"}));  // no "вложенная", ".", ".."
  EXPECT_TRUE(install::ListFiles(dir_ + "\\нет такой").empty());
}

TEST_F(InstallSteps, MakesFoldersWithTheirParents) {
  EXPECT_TRUE(install::MakeFolders(dir_ + "\\a\\b\\c\\"));
  EXPECT_TRUE(install::FolderExists(dir_ + "\\a\\b\\c"));
  EXPECT_TRUE(install::MakeFolders(dir_));  // already there
  EXPECT_FALSE(install::MakeFolders(""));
  EXPECT_FALSE(install::MakeFolders(dir_ + "\\bad|name"));
  // A file in the way of a folder.
  std::ofstream(win::Wide(dir_ + "\\file").c_str()) << "x";
  EXPECT_FALSE(install::MakeFolders(dir_ + "\\file\\sub"));
}

// Names in a folder that the payload would give its temporary files.
std::vector<std::string> PayloadTemps(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : install::ListFiles(dir))
    if (name.rfind("~arxiv-", 0) == 0) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(InstallSteps, ARunPastItsTimeIsEndedAndOnlyItsLeftoversGo) {
  // The probe started as "hang..." never ends by itself, however soon or late it gets going.
  const std::string hang = dir_ + "\\hang.exe";
  ASSERT_TRUE(CopyFileW(win::Wide(PROBE_EXE).c_str(), win::Wide(hang).c_str(), FALSE));
  install::ProcessResult r = install::RunAndWait(hang, dir_, 1000);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.finished);
  ASSERT_NE(r.processId, 0u);
  EXPECT_TRUE(install::DeleteRetrying(hang)) << "the ended program still holds its file";

  // What the payload names its temporary files (a number after its process id), beside another
  // run's and a name that only begins like one of them.
  const std::string pid = std::to_string(r.processId);
  const std::vector<std::string> own = {"~arxiv-" + pid + "-0.tmp", "~arxiv-" + pid + "-17.tmp"};
  const std::vector<std::string> others = {"~arxiv-" + pid + "0-0.tmp", "~arxiv-" + pid + "-0.txt", "~arxiv-1-0.tmp"};
  for (const auto* names : {&own, &others})
    for (const std::string& name : *names) std::ofstream(win::Wide(dir_ + "\\" + name).c_str()) << "part";
  install::RemovePayloadLeftovers(dir_, r.processId);
  std::vector<std::string> expected = others;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(PayloadTemps(dir_), expected);
}

TEST_F(InstallSteps, AHeldFileIsKeptFromOthersAndComparedByteForByte) {
  const std::string file = dir_ + "\\ARXIV.EXE";
  install::ExtractResourceToFile("EXEFILE", "STEPSDATA", file);
  std::string_view bytes = install::ResourceBytes("EXEFILE", "STEPSDATA");
  win::File held = install::HoldFile(file);
  ASSERT_TRUE(held);
  EXPECT_TRUE(install::HoldsExactly(held.Get(), bytes));
  std::string changed(bytes);
  changed[changed.size() / 2] ^= 1;
  EXPECT_FALSE(install::HoldsExactly(held.Get(), changed));
  EXPECT_FALSE(install::HoldsExactly(held.Get(), bytes.substr(0, bytes.size() - 1)));
  EXPECT_FALSE(install::HoldsExactly(held.Get(), std::string(bytes) + "x"));
  EXPECT_TRUE(install::HoldsExactly(held.Get(), bytes));  // read again from the start

  const std::wstring wide = win::Wide(file);
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  EXPECT_FALSE(win::File(CreateFileW(wide.c_str(), GENERIC_WRITE, all, nullptr, OPEN_EXISTING, 0, nullptr)));
  EXPECT_FALSE(DeleteFileW(wide.c_str()));
  EXPECT_FALSE(MoveFileW(wide.c_str(), (wide + L".old").c_str()));
  EXPECT_TRUE(win::File(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)));
  held.Reset();
  EXPECT_TRUE(DeleteFileW(wide.c_str()));

  EXPECT_FALSE(install::HoldFile(dir_ + "\\вложенная"));  // a folder is no program file
  EXPECT_FALSE(install::HoldFile(dir_ + "\\нет такого.exe"));
}

TEST_F(InstallSteps, TheHeldProgramStartsAndIsLetGo) {
  const std::string probe = dir_ + "\\probe.exe";
  ASSERT_TRUE(CopyFileW(win::Wide(PROBE_EXE).c_str(), win::Wide(probe).c_str(), FALSE));
  win::File held = install::HoldFile(probe);
  ASSERT_TRUE(held);
  install::ProcessResult r = install::RunAndWait(probe, dir_, 60000, &held);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 7u);
  EXPECT_FALSE(held);
  EXPECT_TRUE(DeleteFileW(win::Wide(probe).c_str()));
}

TEST_F(InstallSteps, TheFoldersMadeAreRemovedDeepestFirstWhileEmpty) {
  struct Case {
    const char* what;
    const char* leftIn;  // a file put in this folder before the removal, or none
    std::vector<std::string> remaining;
  } cases[] = {
      {"all empty", nullptr, {}},
      {"a file in the middle one", "\\а\\б", {"\\а", "\\а\\б"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    install::HeldFolder folder;
    ASSERT_EQ(folder.Hold(dir_ + "\\а\\б\\в"), install::HeldFolder::Outcome::Held);
    EXPECT_FALSE(folder.Complete());
    ASSERT_TRUE(folder.MakeMissing());
    EXPECT_TRUE(folder.Complete());
    EXPECT_TRUE(folder.MadeProgramFolder());
    EXPECT_TRUE(install::FolderExists(dir_ + "\\а\\б\\в"));
    if (c.leftIn) std::ofstream(win::Wide(dir_ + c.leftIn + "\\файл").c_str()) << "x";
    folder.RemoveMadeFolders();
    for (const char* sub : {"\\а", "\\а\\б", "\\а\\б\\в"}) {
      const bool kept = std::find(c.remaining.begin(), c.remaining.end(), sub) != c.remaining.end();
      EXPECT_EQ(install::FolderExists(dir_ + sub), kept) << sub;
    }
    EXPECT_TRUE(install::FolderExists(dir_));  // there before: never removed
    uidriver::RemoveTree(dir_ + "\\а");
  }
}

TEST_F(InstallSteps, AFileHeldOpenIsMovedOutOfTheHeldFolderAsItself) {
  install::HeldFolder folder;
  ASSERT_EQ(folder.Hold(dir_ + "\\вложенная\\папка"), install::HeldFolder::Outcome::Held);
  const std::string file = dir_ + "\\вложенная\\папка\\Tamberly.exe", away = dir_ + "\\в сторону.exe";
  std::ofstream(win::Wide(file).c_str(), std::ios::binary) << "program";
  {
    // Held as a running program's file is held: others may read it and move it, not write it.
    win::File running(CreateFileW(win::Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(running);
    EXPECT_TRUE(folder.MoveFileOut("Tamberly.exe", away)) << win::ErrorText(GetLastError());
  }
  EXPECT_FALSE(install::FileExists(file));
  EXPECT_EQ(ReadAll(away), "program");
  EXPECT_TRUE(folder.RemoveProgramFolder());  // nothing is left in it

  // Nothing of that name, a folder of that name, a target already taken: nothing moves.
  install::HeldFolder top;
  ASSERT_EQ(top.Hold(dir_), install::HeldFolder::Outcome::Held);
  EXPECT_FALSE(top.MoveFileOut("нет такого.exe", dir_ + "\\x.exe"));
  ASSERT_TRUE(install::MakeFolders(dir_ + "\\папка"));
  EXPECT_FALSE(top.MoveFileOut("папка", dir_ + "\\y"));
  EXPECT_TRUE(install::FolderExists(dir_ + "\\папка"));
  std::ofstream(win::Wide(dir_ + "\\мой.txt").c_str()) << "mine";
  EXPECT_FALSE(top.MoveFileOut("мой.txt", away));
  EXPECT_EQ(ReadAll(away), "program");
  EXPECT_EQ(ReadAll(dir_ + "\\мой.txt"), "mine");
}

TEST_F(InstallSteps, AFileIsDeletedInTheHeldFolderOnly) {
  install::HeldFolder folder;
  ASSERT_EQ(folder.Hold(dir_), install::HeldFolder::Outcome::Held);
  std::ofstream(win::Wide(dir_ + "\\Test1.txt").c_str()) << "x";
  EXPECT_TRUE(folder.DeleteFileInside("Test1.txt"));
  EXPECT_FALSE(install::FileExists(dir_ + "\\Test1.txt"));
  EXPECT_TRUE(folder.DeleteFileInside("Test1.txt"));  // nothing there: nothing to do
  EXPECT_TRUE(folder.DeleteFileInside("вложенная"));  // a folder is no program file, and stays
  EXPECT_TRUE(install::FolderExists(dir_ + "\\вложенная"));
}

TEST_F(InstallSteps, AHeldFolderCannotBeRenamedAway) {
  ASSERT_TRUE(install::MakeFolders(dir_ + "\\другая"));
  install::HeldFolder folder;
  ASSERT_EQ(folder.Hold(dir_ + "\\вложенная"), install::HeldFolder::Outcome::Held);
  EXPECT_FALSE(MoveFileExW(win::Wide(dir_ + "\\вложенная").c_str(), win::Wide(dir_ + "\\прочь").c_str(), 0));
  EXPECT_TRUE(install::FolderExists(dir_ + "\\вложенная"));
  // One not held, beside it, can.
  EXPECT_TRUE(MoveFileExW(win::Wide(dir_ + "\\другая").c_str(), win::Wide(dir_ + "\\прочь").c_str(), 0));
}

// Where Wine cannot swap a file between its check and its start (the held file cannot be
// changed, nor its folder renamed), the start is given another file than the one held: that
// program's process must end before it ran. The probe leaves probe.txt when it runs.
TEST_F(InstallSteps, AProcessWhoseImageIsNotTheHeldFileNeverRuns) {
  const std::string probe = dir_ + "\\probe.exe", checked = dir_ + "\\checked.exe";
  ASSERT_TRUE(CopyFileW(win::Wide(PROBE_EXE).c_str(), win::Wide(probe).c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(win::Wide(PROBE_EXE).c_str(), win::Wide(checked).c_str(), FALSE));
  win::File held = install::HoldFile(checked);
  ASSERT_TRUE(held);
  install::ProcessResult r = install::RunAndWait(probe, dir_, 60000, &held);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.otherImage);
  EXPECT_FALSE(r.finished);
  EXPECT_FALSE(held);
  EXPECT_FALSE(install::FileExists(dir_ + "\\probe.txt")) << "the other program ran";

  // The held file itself, started by the name the file system gives it, runs.
  held = install::HoldFile(checked);
  ASSERT_TRUE(held);
  r = install::RunAndWait(win::Utf8(install::FinalPath(held.Get())), dir_, 60000, &held);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.otherImage);
  EXPECT_TRUE(r.exitKnown);
  EXPECT_EQ(r.exitCode, 7u);
  EXPECT_TRUE(install::FileExists(dir_ + "\\probe.txt"));
}

// Another program's moment on a file: it lets go once the deleting thread waits between two
// tries, which is when that thread first answers a message. So the deletion has been refused
// at least once, and succeeds only by trying again.
struct BriefHold {
  HWND deleterWindow;
  win::File* file;
};
DWORD WINAPI LetGoOnceTheDeletionWaits(void* param) {
  auto* hold = static_cast<BriefHold*>(param);
  DWORD_PTR result = 0;  // the bound only keeps a failing test from hanging
  SendMessageTimeoutW(hold->deleterWindow, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
  hold->file->Reset();
  return 0;
}

TEST_F(InstallSteps, DeletionWaitsForAMomentsHoldButNotForever) {
  const std::string briefly = dir_ + "\\briefly.exe", always = dir_ + "\\always.exe",
                    readOnly = dir_ + "\\read-only.exe";
  for (const std::string& f : {briefly, always, readOnly}) std::ofstream(win::Wide(f).c_str()) << "x";
  win::File scanner(CreateFileW(win::Wide(briefly).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(scanner);
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
  ASSERT_NE(window, nullptr);
  BriefHold hold{window, &scanner};
  win::Kernel thread(CreateThread(nullptr, 0, LetGoOnceTheDeletionWaits, &hold, 0, nullptr));
  EXPECT_TRUE(install::DeleteRetrying(briefly));
  EXPECT_FALSE(install::FileExists(briefly));
  WaitForSingleObject(thread.Get(), INFINITE);
  DestroyWindow(window);

  win::File holder(CreateFileW(win::Wide(always).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(install::DeleteRetrying(always));
  holder.Reset();
  EXPECT_TRUE(install::DeleteRetrying(always));

  SetFileAttributesW(win::Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(install::DeleteRetrying(readOnly));
  EXPECT_TRUE(install::FileExists(readOnly));
  SetFileAttributesW(win::Wide(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);

  EXPECT_TRUE(install::DeleteRetrying(dir_ + "\\нет такого"));  // nothing there: nothing to do
  EXPECT_FALSE(install::RemoveFolderRetrying(dir_ + "\\нет такой"));
  EXPECT_TRUE(install::RemoveFolderRetrying(dir_ + "\\вложенная\\папка"));
  EXPECT_FALSE(install::FolderExists(dir_ + "\\вложенная\\папка"));
}

// A window of the test's own thread that counts what reaches it.
struct Counted {
  static inline int sent = 0, posted = 0, input = 0, commands = 0;
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APP) ++posted;
    if (msg == WM_APP + 1) ++sent;
    if (msg == WM_KEYDOWN || msg == WM_LBUTTONDOWN) ++input;
    if (msg == WM_COMMAND) ++commands;
    return DefWindowProcW(w, msg, wp, lp);
  }
};

// Sends from another thread; the thread ends once the message has been answered. Its bound only
// keeps a failing test from hanging.
DWORD WINAPI SendDuringWait(void* param) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(static_cast<HWND>(param), WM_APP + 1, 0, 0, SMTO_NORMAL, 60000, &result) ? 1 : 0;
}

TEST_F(InstallSteps, AModalWaitAnswersMessagesAndRefusesInput) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Counted::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"StepsCounted";
  RegisterClassW(&wc);
  HWND window = CreateWindowW(L"StepsCounted", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              wc.hInstance, nullptr);
  ASSERT_TRUE(window) << "no window: the wait is tested on a display (none, or none that Wine could open)";
  HWND button = CreateWindowW(L"BUTTON", L"b", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window, nullptr,
                              wc.hInstance, nullptr);
  ASSERT_TRUE(button);
  {
    EXPECT_FALSE(install::ModalWait::InProgress());
    install::ModalWait wait;
    EXPECT_TRUE(install::ModalWait::InProgress());
    EXPECT_FALSE(IsWindowEnabled(window));
    PostMessageW(window, WM_APP, 0, 0);
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessageW(button, BM_CLICK, 0, 0);
    // The wait lasts until the other thread's message has been answered: only a wait that
    // answers can end, whenever that thread gets to send.
    win::Kernel sender(CreateThread(nullptr, 0, SendDuringWait, window, 0, nullptr));
    ASSERT_TRUE(sender);
    EXPECT_TRUE(install::WaitAnswering(sender.Get(), 120000)) << "the message sent during the wait was not answered";
    DWORD answered = 0;
    GetExitCodeThread(sender.Get(), &answered);
    EXPECT_EQ(answered, 1u);
    EXPECT_EQ(Counted::posted, 1);
    EXPECT_EQ(Counted::sent, 1);
    // A click that comes after the last wait is thrown away when the procedure ends.
    PostMessageW(button, BM_CLICK, 0, 0);
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 1);
  }
  EXPECT_FALSE(install::ModalWait::InProgress());
  EXPECT_TRUE(IsWindowEnabled(window));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(Counted::input, 0);
  EXPECT_EQ(Counted::commands, 0);
  DestroyWindow(window);
}

}  // namespace
