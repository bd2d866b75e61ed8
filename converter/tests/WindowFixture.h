// What the tests of Quorlane.exe's window share. Each test runs its own copy of the program from
// a folder whose name has Cyrillic letters and spaces (the dialogs open there), started from
// another folder, and keeps the user's texts in a folder of its own beside it. The window is
// driven through uidriver::ConverterWindow, the road that the fault tests take as well. The
// settings that the window keeps for the user are deleted before and after each test, so that
// every test meets the window as at its first start and leaves nothing to the next.
#pragma once

#include "converter/MainWindowIds.h"
#include "converter/tests/ConverterRoad.h"
#include "tests/driver/Driver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace window_test {

namespace fs = std::filesystem;
using namespace uidriver::converter_texts;

// The Quorlane.exe under test (the last argument of the test program).
const std::wstring& QuorlaneExe();

// The question that a text taken for another encoding than 1251 brings, naming the source's file
// and the encoding as Windows and text editors spell it; the one of UTF-8.
std::wstring RecodeQuestion(const std::wstring& name, const std::wstring& encoding);
std::wstring Utf8Question(const std::wstring& name);

// HKEY_CURRENT_USER\Software\Zembrook\Quorlane, where the window keeps its settings.
const std::wstring& SettingsKey();
// Deletes it with everything in it.
void ForgetSettings();

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  uidriver::ConverterWindow& Window() { return *window_; }
  // Closes the program, waits for its end and starts it again from the same folder, with these
  // arguments after its path and this current folder (empty: the temporary folder).
  void Restart(const std::wstring& arguments = L"", const fs::path& current = {});
  DWORD Pid() const { return window_->Pid(); }
  std::wstring Status() const { return window_->Status(); }

  // The steps, each checked on the way.
  void Start(const std::wstring& arguments, const fs::path& current);
  HWND OpenDialog();  // presses the convert button
  HWND SaveDialog();
  void Accept(HWND dialog, const std::wstring& path = L"");  // and waits until it has gone
  void Answer(HWND box, int button);                         // and waits until it has gone
  // The text of the message box that comes up next, which is then closed with OK.
  std::wstring CloseMessageBox();
  void WaitIdle();
  // The status shows the saving text once the save dialog has closed; the button comes back when
  // the conversion is over.
  void WaitConverted();
  // Every message sent to the window so far has been handled, and no dialog or box is up or on
  // its way: what a test checks for absence it checks after this.
  void Settle();

  // Every file of both folders with its content, the program aside.
  std::map<std::wstring, std::string> Files() const;
  // The names of the files in a folder.
  static std::set<std::wstring> Names(const fs::path& folder);

  fs::path folder_;  // the program's own folder
  fs::path texts_;   // where the user keeps texts
  std::unique_ptr<uidriver::ConverterWindow> window_;
  HWND main_ = nullptr, lengthBox_ = nullptr, wrapBox_ = nullptr, joinBox_ = nullptr, convertButton_ = nullptr,
       exitButton_ = nullptr, progress_ = nullptr, status_ = nullptr;
};

}  // namespace window_test
