// The install procedure in a real installer driven from outside: the wait that keeps answering,
// the payload file that nobody else can touch before it starts, and the payload's refusals.
// Usage: installer_procedure_test TAMBERLY.EXE --gtest_filter=SUITE.*, where the program is
//   SlowPayload.*  an installer whose payload waits before it unpacks until the test lets it;
//   HeldPayload.*  an installer that stops between writing its payload file and starting it;
//   Refusal.*      the installer as shipped.
#include "installer/InstallRecord.h"
#include "installer/InstallSteps.h"
#include "installer/tests/TestFolders.h"
#include "installer/Product.h"
#include "installer/pages/PageIds.h"
#include "installer/tests/InstallerRoad.h"
#include "installer/tests/TestEvents.h"
#include "tests/driver/Driver.h"
#include "win32/Handles.h"
#include "win32/Text.h"
#include "tests/driver/Scratch.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using uidriver::Program;

std::wstring gExe;

const char kFirst[] = " Инсталляция выполнена успешно. Однако, подождите немного...";
const char kWait[] = "Подождите немного...";
const char kFinished[] = "Установка закончена";
const char kNotInstalled[] = " Установка не выполнена";

std::string ReadAll(const std::string& path) { return testsupport::ReadBytes(win::Wide(path)); }

// What the payload carries, taken from the files it was packed from.
std::string Source(const std::string& name) {
  std::string path = name == product::kProgramFiles[0] ? std::string(QUORLANE_FILE) : std::string(COMPANION_DIR) + "/" + name;
  std::replace(path.begin(), path.end(), '/', '\\');
  return ReadAll(path);
}

// Starts a Linux program (Wine starts those too); its outcome is for the caller to see, as Wine
// gives no exit code of a Linux program.
bool RunLinux(const std::wstring& commandLine) {
  std::wstring command = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  win::Kernel process(info.hProcess), thread(info.hThread);
  WaitForSingleObject(process.Get(), 30000);
  return true;
}

bool Lists(const std::string& folder, const std::string& name) {
  const std::vector<std::string> entries = uidriver::FolderEntries(win::Wide(folder));
  return std::find(entries.begin(), entries.end(), name) != entries.end();
}

// The Linux name of a Windows path in the prefix.
std::wstring UnixName(const std::string& path) {
  using UnixNameOf = char*(CDECL*)(LPCWSTR);
  auto unixName = reinterpret_cast<UnixNameOf>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  char* name = unixName ? unixName(win::Wide(path).c_str()) : nullptr;
  if (!name) return {};
  std::wstring wide = win::Wide(name);
  HeapFree(GetProcessHeap(), 0, name);
  return wide;
}

void RemoveRecord() { uidriver::DeleteMachineKey(L"SOFTWARE", L"Zembrook"); }

// An installer started in C:\Program Files and taken to its ready page for a new folder there.
class ReadyInstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveRecord();
    name_ = "Процедура " + scratch::RunTag();
    target_ = "C:\\Program Files\\" + name_;
    link_ = install::GetSpecialFolderPath(nullptr, 0) + "QUORLANE.lnk";
    Clean();
  }
  void TearDown() override {
    procedure_.reset();
    program_.reset();
    RemoveRecord();
    Clean();
  }
  void Clean() {
    uidriver::RemoveTree(target_);
    DeleteFileW(win::Wide(link_).c_str());
  }

  void ToReadyPage() {
    ASSERT_TRUE(install::MakeFolders("C:\\Program Files"));
    program_ = std::make_unique<Program>(gExe, L"C:\\Program Files");
    pages_ = installer_road::FindPages(*program_);
    ASSERT_TRUE(pages_.Found()) << "the pages did not come";
    folder_ = pages_.folder;
    ready_ = pages_.ready;
    ASSERT_TRUE(installer_road::ToReadyPage(pages_, win::Wide(name_)));
    status_ = GetDlgItem(ready_, ready_page::kStatus);
    procedure_ = std::make_unique<installer_road::Procedure>(*program_, pages_);
  }

  std::string Status() { return win::Utf8(uidriver::StatusText(status_)); }

  void PressInstall() { procedure_->Press(GetDlgItem(ready_, ready_page::kInstallButton)); }
  const std::vector<std::string>& Statuses() const { return procedure_->Statuses(); }
  const std::vector<std::string>& Messages() const { return procedure_->Messages(); }

  // The texts seen, in the order in which the procedure sets them, ending with the last one.
  void ExpectTheStatusOrder() {
    const std::vector<std::string> order = {kFirst, kWait, kFinished};
    ASSERT_FALSE(Statuses().empty());
    EXPECT_EQ(Statuses().back(), kFinished);
    std::vector<size_t> at;
    for (const std::string& s : Statuses()) {
      auto it = std::find(order.begin(), order.end(), s);
      ASSERT_NE(it, order.end()) << "unexpected status text: " << s;
      at.push_back(static_cast<size_t>(it - order.begin()));
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  }

  void ExpectTheProgramFiles() {
    std::vector<std::string> sorted(product::kProgramFiles.begin(), product::kProgramFiles.end());
    std::vector<std::string> installed = sorted;
    installed.push_back(product::kUninstaller);  // the installer's copy, which removes the program
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(uidriver::FolderEntries(win::Wide(target_)), installed);  // and no payload file, no temporary file
    for (const std::string& name : sorted) EXPECT_TRUE(ReadAll(target_ + "\\" + name) == Source(name)) << name;
  }

  std::string name_, target_, link_;
  std::unique_ptr<Program> program_;
  installer_road::Pages pages_;
  HWND folder_ = nullptr, ready_ = nullptr, status_ = nullptr;
  std::unique_ptr<installer_road::Procedure> procedure_;
};

using SlowPayload = ReadyInstaller;
using HeldPayload = ReadyInstaller;
using Refusal = ReadyInstaller;

// A message round trip to the page, within the time after which the system calls a window that
// does not answer hung.
bool Answers(HWND window) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
}

TEST_F(SlowPayload, ThePagesAnswerAndTakeNoClickWhileThePayloadRuns) {
  win::Kernel unpack(CreateEventW(nullptr, TRUE, FALSE, test_events::kUnpack));
  ASSERT_TRUE(unpack);
  ASSERT_NO_FATAL_FAILURE(ToReadyPage());
  HWND install = GetDlgItem(ready_, ready_page::kInstallButton);
  PressInstall();
  ASSERT_TRUE(procedure_->FollowUntil([&] { return !Statuses().empty() && Statuses().back() == kWait; }));

  // The payload runs and waits until the test lets it unpack; meanwhile:
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(Status(), kWait);
    ASSERT_TRUE(Answers(ready_));
    ASSERT_TRUE(Answers(folder_));
    EXPECT_FALSE(IsWindowEnabled(ready_));  // input is refused, not queued
    // And it paints: a page marked for repainting is painted again.
    InvalidateRect(ready_, nullptr, FALSE);
    EXPECT_TRUE(uidriver::WaitUntil([&] { return !GetUpdateRect(ready_, nullptr, FALSE); })) << "not repainted";
    if (round == 2 || round == 3) uidriver::Click(install);  // a user who presses again
    if (round == 4) {
      PostMessageW(install, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      PostMessageW(install, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    Sleep(150);  // the user's pace
  }
  ASSERT_EQ(Status(), kWait);
  SetEvent(unpack.Get());

  ASSERT_TRUE(procedure_->FollowToEnd());
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  ExpectTheStatusOrder();
  EXPECT_TRUE(IsWindowEnabled(ready_));
  // The keyboard is back where it was: on the button that was pressed.
  EXPECT_TRUE(uidriver::WaitUntil([&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(ready_, nullptr), &info);
    return info.hwndFocus == install;
  })) << [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(ready_, nullptr), &info);
    char text[200];
    snprintf(text, sizeof text, "focus %p active %p ready %p install %p", (void*)info.hwndFocus,
             (void*)info.hwndActive, (void*)ready_, (void*)install);
    return std::string(text);
  }();
  // None of the clicks made during the wait runs afterwards: a second installation would show
  // the record (" -> ...") and hold the pages again while it waits for its own payload.
  EXPECT_FALSE(uidriver::WaitUntil([&] { return Status() != kFinished || !IsWindowEnabled(ready_); }, 3000))
      << Status();
  ExpectTheProgramFiles();
  std::string path, date;
  ASSERT_TRUE(ReadInstallRecord(path, date));
  EXPECT_EQ(path, target_);
}

TEST_F(HeldPayload, NobodyCanChangeThePayloadFileBeforeItStarts) {
  win::Kernel written(CreateEventW(nullptr, TRUE, FALSE, test_events::kPayloadWritten));
  win::Kernel go(CreateEventW(nullptr, TRUE, FALSE, test_events::kStartPayload));
  ASSERT_TRUE(written && go);
  ASSERT_NO_FATAL_FAILURE(ToReadyPage());
  PressInstall();
  ASSERT_TRUE(procedure_->FollowUntil([&] { return WaitForSingleObject(written.Get(), 0) == WAIT_OBJECT_0; }));

  // What another user's program would try, with every right it could have on the file.
  const std::wstring file = win::Wide(target_ + "\\ARXIV.EXE");
  const std::wstring other = win::Wide(target_ + "\\other.exe");
  std::ofstream(other.c_str(), std::ios::binary) << "another program";
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  EXPECT_FALSE(win::File(CreateFileW(file.c_str(), GENERIC_WRITE, all, nullptr, OPEN_EXISTING, 0, nullptr)))
      << "opened for writing";
  EXPECT_FALSE(win::File(CreateFileW(file.c_str(), GENERIC_WRITE, all, nullptr, TRUNCATE_EXISTING, 0, nullptr)))
      << "opened to be emptied";
  EXPECT_FALSE(win::File(CreateFileW(file.c_str(), DELETE, all, nullptr, OPEN_EXISTING, 0, nullptr)))
      << "opened for deleting";
  EXPECT_FALSE(DeleteFileW(file.c_str())) << "deleted";
  EXPECT_FALSE(MoveFileExW(file.c_str(), (file + L".old").c_str(), 0)) << "renamed";
  EXPECT_FALSE(MoveFileExW(other.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) << "replaced by renaming";
  EXPECT_FALSE(CopyFileW(other.c_str(), file.c_str(), FALSE)) << "copied over";
  // Reading it stays allowed.
  win::File reader(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(reader);
  reader.Reset();
  DeleteFileW(other.c_str());
  // Nor can the folder be renamed, to put another one with another ARXIV.EXE in its place.
  EXPECT_FALSE(MoveFileExW(win::Wide(target_).c_str(), win::Wide(target_ + " old").c_str(), 0)) << "folder renamed";

  // In a folder that tells names apart by case, arxiv.exe is another file beside ARXIV.EXE;
  // Wine's drive is such a folder to Linux. The program planted there would leave probe.txt.
  const std::wstring folder = UnixName(target_);
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(RunLinux(L"Z:\\bin\\cp \"" + UnixName(PROBE_EXE) + L"\" \"" + folder + L"/arxiv.exe\""));
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Lists(target_, "arxiv.exe") && Lists(target_, "ARXIV.EXE"); }))
      << "no arxiv.exe beside ARXIV.EXE";

  SetEvent(go.Get());
  ASSERT_TRUE(procedure_->FollowToEnd());
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  ExpectTheStatusOrder();
  EXPECT_FALSE(install::FileExists(target_ + "\\probe.txt")) << "the planted program ran";
  RunLinux(L"Z:\\bin\\rm \"" + folder + L"/arxiv.exe\"");
  EXPECT_TRUE(uidriver::WaitUntil([&] { return !Lists(target_, "arxiv.exe"); }));
  ExpectTheProgramFiles();  // the payload that ran was ours
}

TEST_F(Refusal, AProgramFileThatIsAFolderIsRefusedAndNothingIsLeft) {
  ASSERT_TRUE(install::MakeFolders(target_ + "\\QuorHLP.htm"));
  ASSERT_NO_FATAL_FAILURE(ToReadyPage());
  PressInstall();
  ASSERT_TRUE(procedure_->FollowToEnd());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0],
            "Распаковка файлов программы не удалась (код 5):\r\n"
            "под именем одного из файлов программы в папке уже есть папка или ссылка.");
  ASSERT_FALSE(Statuses().empty());
  EXPECT_EQ(Statuses().back(), kNotInstalled);
  EXPECT_EQ(std::count(Statuses().begin(), Statuses().end(), kFinished), 0);
  // No record, no shortcut, no file of ours: only what was there before.
  std::string path, date;
  EXPECT_FALSE(ReadInstallRecord(path, date));
  EXPECT_FALSE(install::FileExists(link_));
  EXPECT_EQ(uidriver::FolderEntries(win::Wide(target_)), std::vector<std::string>{"QuorHLP.htm"});
  EXPECT_TRUE(install::FolderExists(target_ + "\\QuorHLP.htm"));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    fprintf(stderr, "usage: installer_procedure_test TAMBERLY.EXE\n");
    return 2;
  }
  gExe = uidriver::WindowsPath(argv[1]);
  CoInitialize(nullptr);
  int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
