// The save dialog run by this program and answered from a second thread of it, as a user would
// answer it: when the caller learns of the choice, what the question whether to replace a file
// holds back, and what becomes of an error of the caller's. Every expected path is the one that
// the test typed.
#include "win32/Dialogs.h"

#include "tests/driver/Driver.h"
#include "win32/Handles.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace uidriver;

const wchar_t kTitle[] = L"Куда записать записи";

// What a program gives the layer to say: here in this test's own words, so that what the user
// reads is seen to come from the program.
const win::FileDialogTexts kTexts = {
    .cannotOpen = [](const std::string& code) { return "no file dialog: " + code; },
    .replaceFile = [](const std::string& name) { return "Заменить «" + name + "»?"; },
};

class SaveDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = fs::temp_directory_path() / (L"Окно записи " + win::Wide(test));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    dialog_.Title = win::Utf8(kTitle);
    dialog_.Filter = "Текстовые файлы|*.txt|Все файлы|*.*";
    dialog_.InitialDir = win::Utf8(folder_.wstring());
    dialog_.OverwritePrompt = true;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Runs the dialog on this thread while user answers it from another; Execute's answer, or what
  // it threw in thrown. A user that finds itself stuck cancels the dialog, so that Execute returns.
  bool Run(const std::function<std::string(HWND dialog)>& user, const win::FileDialog::Accepted& accepted,
           std::string* thrown = nullptr) {
    std::thread driver([&] {
      HWND dialog = WaitFileDialog(GetCurrentProcessId(), kTitle, 30000);
      dialog_up_ = dialog;
      if (!dialog) {
        stuck_ = "no save dialog";
        return;
      }
      stuck_ = user(dialog);
      if (!stuck_.empty() && IsWindow(dialog)) PressButton(dialog, IDCANCEL);
    });
    bool result = false;
    try {
      result = dialog_.Execute(nullptr, accepted);
      gone_after_ = !IsWindow(dialog_up_.load());
    } catch (const std::exception& e) {
      gone_after_ = !IsWindow(dialog_up_.load());
      if (thrown) *thrown = e.what();
    }
    driver.join();
    return result;
  }

  // The question whether to replace a file, owned by the dialog, or nullptr once the time is up.
  static HWND WaitQuestion() {
    HWND box = WaitMessageBox(GetCurrentProcessId());
    return box && GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO) ? box : nullptr;
  }
  static bool Gone(HWND window) {
    return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); });
  }

  win::ComApartment com_;
  fs::path folder_;
  win::FileDialog dialog_{win::FileDialog::Kind::Save, kTexts};
  std::atomic<HWND> dialog_up_{nullptr};
  std::string stuck_;
  bool gone_after_ = false;  // the dialog's window was gone once Execute had returned or thrown
};

TEST_F(SaveDialog, TellsTheChoiceWhileTheDialogIsStillUp) {
  dialog_.FileName = "предложено.txt";
  const fs::path chosen = folder_ / L"записи для плейера.txt";
  std::wstring proposed;
  const auto user = [&](HWND dialog) -> std::string {
    proposed = FileNameBox(dialog);
    AcceptFileDialog(dialog, chosen.wstring());
    return Gone(dialog) ? "" : "the dialog stayed after OK";
  };
  std::vector<std::string> told;
  bool upWhenTold = false;
  wchar_t before[MAX_PATH] = {}, after[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, before);
  const bool accepted = Run(user, [&](const std::string& path) {
    told.push_back(path);
    const HWND dialog = dialog_up_.load();
    upWhenTold = IsWindow(dialog) && IsWindowVisible(dialog);
  });
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_EQ(stuck_, "");
  EXPECT_TRUE(accepted);
  EXPECT_EQ(proposed, L"предложено.txt");
  EXPECT_EQ(told, std::vector<std::string>{win::Utf8(chosen.wstring())});
  EXPECT_TRUE(upWhenTold) << "the choice was told only once the dialog had closed";
  EXPECT_TRUE(gone_after_);
  EXPECT_EQ(dialog_.FileName, win::Utf8(chosen.wstring()));
  EXPECT_EQ(std::wstring(after), std::wstring(before)) << "the dialog moved the current folder";
  EXPECT_FALSE(fs::exists(chosen)) << "the dialog made the file itself";
}

TEST_F(SaveDialog, AnErrorOfTheCallerIsThrownOnceTheDialogHasGone) {
  const fs::path chosen = folder_ / L"записи.txt";
  const auto user = [&](HWND dialog) -> std::string {
    AcceptFileDialog(dialog, chosen.wstring());
    return Gone(dialog) ? "" : "the dialog stayed after OK although the caller failed";
  };
  std::string thrown;
  int calls = 0;
  Run(
      user, [&](const std::string&) {
        ++calls;
        throw std::runtime_error("Не удалось создать файл");
      },
      &thrown);
  EXPECT_EQ(stuck_, "");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(thrown, "Не удалось создать файл");
  EXPECT_TRUE(gone_after_) << "the error came while the dialog was up";
  EXPECT_EQ(dialog_.FileName, win::Utf8(chosen.wstring()));
}

// An existing file: the caller hears of it only after the user has agreed to replace it; no, and
// the dialog stays with nothing told. The file type's own extension is asked about by the dialog
// in its own words; a name typed with another extension is chosen as typed, so it is asked about
// by that name.
TEST_F(SaveDialog, ReplacingAFileIsAskedBeforeTheChoiceIsTold) {
  struct Case {
    const wchar_t* name;
    bool askedByName;
  };
  for (const Case& c : {Case{L"есть уже.txt", false}, Case{L"записи.dat", true}}) {
    const wchar_t* const name = c.name;
    SCOPED_TRACE(win::Utf8(name));
    const fs::path existing = folder_ / name;
    WriteBytes(existing.wstring(), "earlier records");
    std::atomic<int> calls{0};
    int callsWhenAsked = -1, callsAfterNo = -1;
    std::wstring asked;
    const auto user = [&](HWND dialog) -> std::string {
      AcceptFileDialog(dialog, existing.wstring());
      HWND question = WaitQuestion();
      if (!question) return "no question whether to replace the file";
      callsWhenAsked = calls;
      asked = MessageBoxText(question);
      PressButton(question, IDNO);
      if (!Gone(question)) return "the question stayed";
      if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return "the dialog closed although the answer was no";
      Sync(dialog);
      callsAfterNo = calls;
      AcceptFileDialog(dialog, existing.wstring());
      if (!(question = WaitQuestion())) return "no question the second time";
      PressButton(question, IDYES);
      return Gone(dialog) ? "" : "the dialog stayed after yes";
    };
    std::vector<std::string> told;
    const bool accepted = Run(user, [&](const std::string& path) {
      ++calls;
      told.push_back(path);
    });
    EXPECT_EQ(stuck_, "");
    EXPECT_TRUE(accepted);
    if (c.askedByName) EXPECT_EQ(asked, L"Заменить «" + std::wstring(name) + L"»?");
    EXPECT_EQ(callsWhenAsked, 0) << "the choice was told before the question was answered";
    EXPECT_EQ(callsAfterNo, 0) << "the choice was told although the answer was no";
    EXPECT_EQ(told, std::vector<std::string>{win::Utf8(existing.wstring())});
    EXPECT_EQ(ReadBytes(existing.wstring()), "earlier records");
  }
}

TEST_F(SaveDialog, NoThenCancelTellsNothing) {
  const fs::path existing = folder_ / L"есть уже.txt";
  WriteBytes(existing.wstring(), "earlier records");
  const auto user = [&](HWND dialog) -> std::string {
    AcceptFileDialog(dialog, existing.wstring());
    HWND question = WaitQuestion();
    if (!question) return "no question whether to replace the file";
    PressButton(question, IDNO);
    if (!Gone(question)) return "the question stayed";
    PressButton(dialog, IDCANCEL);
    return Gone(dialog) ? "" : "the dialog stayed after cancel";
  };
  int calls = 0;
  const bool accepted = Run(user, [&](const std::string&) { ++calls; });
  EXPECT_EQ(stuck_, "");
  EXPECT_FALSE(accepted);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(ReadBytes(existing.wstring()), "earlier records");
}

// A name typed with an extension other than the file type's, or with none, is chosen as typed:
// the dialog adds no extension of its own.
TEST_F(SaveDialog, TheNameIsChosenAsTyped) {
  for (const wchar_t* name : {L"записи.dat", L"записи"}) {
    SCOPED_TRACE(win::Utf8(name));
    const fs::path chosen = folder_ / name;
    const auto user = [&](HWND dialog) -> std::string {
      AcceptFileDialog(dialog, chosen.wstring());
      return Gone(dialog) ? "" : "the dialog stayed after OK";
    };
    std::vector<std::string> told;
    EXPECT_TRUE(Run(user, [&](const std::string& path) { told.push_back(path); }));
    EXPECT_EQ(stuck_, "");
    EXPECT_EQ(told, std::vector<std::string>{win::Utf8(chosen.wstring())});
  }
}

// The folder to open in has gone (a program folder moved, say): the dialog opens all the same.
TEST_F(SaveDialog, AMissingFolderToOpenInStillShowsTheDialog) {
  dialog_.InitialDir = win::Utf8((folder_ / L"нет такой папки").wstring());
  dialog_.FileName = "предложено.txt";
  std::wstring proposed;
  const auto user = [&](HWND dialog) -> std::string {
    proposed = FileNameBox(dialog);
    PressButton(dialog, IDCANCEL);
    return Gone(dialog) ? "" : "the dialog stayed after cancel";
  };
  std::string thrown;
  int calls = 0;
  const bool accepted = Run(user, [&](const std::string&) { ++calls; }, &thrown);
  EXPECT_EQ(stuck_, "");
  EXPECT_EQ(thrown, "");
  EXPECT_FALSE(accepted);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(proposed, L"предложено.txt");
}

}  // namespace
