// The install procedure in a real installer driven from outside: the wait that keeps answering,
// the payload file that nobody else can touch before it starts, and the payload's refusals.
// Usage: installer_procedure_test TAMBERLY.EXE --gtest_filter=SUITE.*, where the program is
//   SlowPayload.*  an installer whose payload waits 8 s before it unpacks;
//   HeldPayload.*  an installer that stops between writing its payload file and starting it;
//   Refusal.*      the installer as shipped.
#include "Driver.h"
#include "Handles.h"
#include "InstallRecord.h"
#include "InstallSteps.h"
#include "Text.h"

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

constexpr int kFolderName = 107, kFolderNext = 110, kFolderStatus = 111;  // the folder page
constexpr int kInstall = 105, kStatus = 106;                               // the ready page
constexpr int kWelcomeNext = 103;

const char kFirst[] = " Инсталляция выполнена успешно. Однако, подождите немного...";
const char kWait[] = "Подождите немного...";
const char kFinished[] = "Установка закончена";
const char kNotInstalled[] = " Установка не выполнена";
const std::vector<std::string> kSix = {"QuorHLP.htm", "Quorlane.exe", "Test1.txt",
                                       "styles.css",  "text1.gif",    "text2.gif"};

std::string ReadAll(const std::string& path) {
  std::ifstream in(win::Wide(path).c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the payload carries, taken from the files it was packed from.
std::string Source(const std::string& name) {
  std::string path = name == "Quorlane.exe" ? std::string(QUORLANE_FILE) : std::string(COMPANION_DIR) + "/" + name;
  std::replace(path.begin(), path.end(), '/', '\\');
  return ReadAll(path);
}

void RemoveRecord() { uidriver::DeleteMachineKey(L"SOFTWARE", L"Zembrook"); }

// An installer started in C:\Program Files and taken to its ready page for a new folder there.
class Procedure : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveRecord();
    name_ = "Процедура " + std::to_string(GetCurrentProcessId());
    target_ = "C:\\Program Files\\" + name_;
    link_ = install::GetSpecialFolderPath(nullptr, 0) + "QUORLANE.lnk";
    Clean();
  }
  void TearDown() override {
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
    HWND welcome = uidriver::WaitTopWindow(program_->Id(), L"TfrmMain1");
    ASSERT_NE(welcome, nullptr);
    folder_ = uidriver::FindAnyTopWindow(program_->Id(), L"TfrmGetDir");
    ready_ = uidriver::FindAnyTopWindow(program_->Id(), L"TfrmInstall");
    ASSERT_TRUE(folder_ && ready_);
    uidriver::Click(GetDlgItem(welcome, kWelcomeNext));
    ASSERT_TRUE(uidriver::WaitUntil([&] {
      return IsWindowVisible(folder_) && !uidriver::StatusText(GetDlgItem(folder_, kFolderStatus)).empty();
    }));
    uidriver::SetText(GetDlgItem(folder_, kFolderName), win::Wide(name_));
    uidriver::Click(GetDlgItem(folder_, kFolderNext));
    ASSERT_TRUE(uidriver::WaitUntil([&] { return IsWindowVisible(ready_) != FALSE; }));
    status_ = GetDlgItem(ready_, kStatus);
  }

  std::string Status() { return win::Utf8(uidriver::StatusText(status_)); }

  // Notes each new status text, answers each box with OK and notes its text, until the
  // installation ends (or `until` holds). False when it took longer than two minutes.
  bool Follow(const std::function<bool()>& until = nullptr) {
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < 120000) {
      std::string text = Status();
      if (!text.empty() && (statuses_.empty() || statuses_.back() != text)) statuses_.push_back(text);
      if (until && until()) return true;
      if (HWND box = uidriver::FindMessageBox(program_->Id())) {
        messages_.push_back(win::Utf8(uidriver::AnswerMessageBox(box)));
        continue;
      }
      if (!until && (text == kFinished || text == kNotInstalled)) return true;
      Sleep(20);
    }
    return false;
  }

  // The texts seen, in the order in which the procedure sets them, ending with the last one.
  void ExpectTheStatusOrder() {
    const std::vector<std::string> order = {kFirst, kWait, kFinished};
    ASSERT_FALSE(statuses_.empty());
    EXPECT_EQ(statuses_.back(), kFinished);
    std::vector<size_t> at;
    for (const std::string& s : statuses_) {
      auto it = std::find(order.begin(), order.end(), s);
      ASSERT_NE(it, order.end()) << "unexpected status text: " << s;
      at.push_back(static_cast<size_t>(it - order.begin()));
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  }

  void ExpectTheSixFiles() {
    EXPECT_EQ(uidriver::FolderEntries(win::Wide(target_)), kSix);  // and no payload file, no temporary file
    for (const std::string& name : kSix) EXPECT_TRUE(ReadAll(target_ + "\\" + name) == Source(name)) << name;
  }

  std::string name_, target_, link_;
  std::unique_ptr<Program> program_;
  HWND folder_ = nullptr, ready_ = nullptr, status_ = nullptr;
  std::vector<std::string> statuses_, messages_;
};

using SlowPayload = Procedure;
using HeldPayload = Procedure;
using Refusal = Procedure;

// A message round trip to the page, as the system measures a window that may hang.
bool Answers(HWND window, UINT ms) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, ms, &result) != 0;
}

TEST_F(SlowPayload, ThePagesAnswerAndTakeNoClickWhileThePayloadRuns) {
  ASSERT_NO_FATAL_FAILURE(ToReadyPage());
  HWND install = GetDlgItem(ready_, kInstall);
  uidriver::Click(install);
  ASSERT_TRUE(Follow([&] { return statuses_.size() >= 1 && statuses_.back() == kWait; }));

  // The payload now waits 8 s before it unpacks; well inside that time:
  int rounds = 0;
  while (Status() == kWait && rounds < 20) {
    ASSERT_TRUE(Answers(ready_, 1000)) << "round " << rounds;
    ASSERT_TRUE(Answers(folder_, 1000)) << "round " << rounds;
    EXPECT_FALSE(IsWindowEnabled(ready_));  // input is refused, not queued
    // And it paints: a page marked for repainting is painted again.
    InvalidateRect(ready_, nullptr, FALSE);
    EXPECT_TRUE(uidriver::WaitUntil([&] { return !GetUpdateRect(ready_, nullptr, FALSE); }, 1000))
        << "not repainted, round " << rounds;
    if (rounds == 2 || rounds == 3) uidriver::Click(install);  // a user who presses again
    if (rounds == 4) {
      PostMessageW(install, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      PostMessageW(install, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    ++rounds;
    Sleep(150);
  }
  EXPECT_GE(rounds, 10) << "the wait ended too soon to show anything";

  ASSERT_TRUE(Follow());
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  ExpectTheStatusOrder();
  EXPECT_TRUE(uidriver::WaitUntil([&] { return IsWindowEnabled(ready_) != FALSE; }));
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
  // the record (" -> ...") and then wait for its own payload again.
  EXPECT_FALSE(uidriver::WaitUntil([&] { return Status() != kFinished; }, 3000)) << Status();
  ExpectTheSixFiles();
  std::string path, date;
  ASSERT_TRUE(ReadInstallRecord(path, date));
  EXPECT_EQ(path, target_);
}

TEST_F(HeldPayload, NobodyCanChangeThePayloadFileBeforeItStarts) {
  win::Kernel written(CreateEventW(nullptr, TRUE, FALSE, L"Local\\TamberlyTestPayloadWritten"));
  win::Kernel go(CreateEventW(nullptr, TRUE, FALSE, L"Local\\TamberlyTestStartPayload"));
  ASSERT_TRUE(written && go);
  ASSERT_NO_FATAL_FAILURE(ToReadyPage());
  uidriver::Click(GetDlgItem(ready_, kInstall));
  ASSERT_TRUE(Follow([&] { return WaitForSingleObject(written.Get(), 0) == WAIT_OBJECT_0; }));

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

  SetEvent(go.Get());
  ASSERT_TRUE(Follow());
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  ExpectTheStatusOrder();
  ExpectTheSixFiles();  // the payload that ran was ours
}

TEST_F(Refusal, AProgramFileThatIsAFolderIsRefusedAndNothingIsLeft) {
  ASSERT_TRUE(install::MakeFolders(target_ + "\\QuorHLP.htm"));
  ASSERT_NO_FATAL_FAILURE(ToReadyPage());
  uidriver::Click(GetDlgItem(ready_, kInstall));
  ASSERT_TRUE(Follow());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            "Распаковка файлов программы не удалась (код 5):\r\n"
            "под именем одного из файлов программы в папке уже есть папка или ссылка.");
  EXPECT_EQ(statuses_.back(), kNotInstalled);
  EXPECT_EQ(std::count(statuses_.begin(), statuses_.end(), kFinished), 0);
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
