/*
 * Gives each window test a fresh copy of the program in a folder of its own and turns the driver's
 * results into test failures. main keeps the program's path, SetUp copies that program and calls
 * Start, and Start fills the window handles that the steps and tests then use. TearDown lets go of
 * the window before it clears the settings and the folder.
 */
#include "converter/tests/WindowFixture.h"

#include "converter/WindowStart.h"
#include "win32/Text.h"

namespace window_test {

namespace {
std::wstring quorlaneExe;  // from the command line
}  // namespace

const std::wstring& QuorlaneExe() { return quorlaneExe; }

std::wstring RecodeQuestion(const std::wstring& name, const std::wstring& encoding) {
  return L"Текст «" + name + L"» записан, похоже, в кодировке " + encoding +
         L", а плейер читает тексты в кодировке Windows-1251.\r\nПерекодировать текст перед преобразованием?";
}

std::wstring Utf8Question(const std::wstring& name) { return RecodeQuestion(name, L"UTF-8"); }

const std::wstring& SettingsKey() {
  static const std::wstring key = win::Wide(window_start::kSettingsKey);
  return key;
}

void ForgetSettings() {
  // A key that does not exist counts as deleted, as on a first run. The result of the second
  // delete is not looked at, because the open below must fail with "not found" and so settles
  // whether the key has gone.
  const LONG deleted = RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey().c_str());
  ASSERT_TRUE(deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND) << deleted;
  RegDeleteKeyW(HKEY_CURRENT_USER, SettingsKey().c_str());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKey().c_str(), 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
      << "the settings' key is still there";
}

void WindowFixture::SetUp() {
  ASSERT_FALSE(quorlaneExe.empty()) << "the path of Quorlane.exe is the last argument";
  ForgetSettings();
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  folder_ = fs::temp_directory_path() / (L"Квор лейн " + win::Wide(test));
  texts_ = folder_ / L"Мои тексты";
  // Clears what an interrupted run of the same test may have left, since the folder's name depends
  // only on the test's name.
  fs::remove_all(folder_);
  fs::create_directories(texts_);
  fs::copy_file(quorlaneExe, folder_ / L"Quorlane.exe");
  Start(L"", {});
}

void WindowFixture::Start(const std::wstring& arguments, const fs::path& current) {
  // Started from elsewhere: the dialogs must open in the program's folder all the same.
  window_ = std::make_unique<uidriver::ConverterWindow>(
      (folder_ / L"Quorlane.exe").wstring(), (current.empty() ? fs::temp_directory_path() : current).wstring(),
      arguments);
  ASSERT_TRUE(window_->Up()) << "the window, its controls or its help hint did not appear";
  // The handles belong to one run of the program, so they are fetched anew at each start; a copy
  // taken before Restart is stale.
  main_ = window_->Main();
  lengthBox_ = window_->Control(main_window::kLengthBox);
  wrapBox_ = window_->Control(main_window::kWrapWords);
  joinBox_ = window_->Control(main_window::kJoinLines);
  convertButton_ = window_->Control(main_window::kConvertButton);
  exitButton_ = window_->Control(main_window::kExitButton);
  progress_ = window_->Control(main_window::kProgress);
  status_ = window_->Control(main_window::kStatus);
}

// Settings are not cleared here, so the second run meets what the first one stored. The old
// process must have ended before Start replaces window_.
void WindowFixture::Restart(const std::wstring& arguments, const fs::path& current) {
  PostMessageW(main_, WM_CLOSE, 0, 0);
  ASSERT_TRUE(window_->Process().WaitExit(30000)) << "the program did not end";
  ASSERT_EQ(window_->Process().ExitCode(), 0u);
  Start(arguments, current);
}

void WindowFixture::TearDown() {
  window_.reset();
  ForgetSettings();
  std::error_code ignored;
  // With the error code, a file that cannot be deleted does not throw out of TearDown.
  fs::remove_all(folder_, ignored);
}

HWND WindowFixture::OpenDialog() {
  HWND dialog = window_->OpenDialog();
  // ASSERT_TRUE needs a void function, so a missing dialog is recorded here and null is returned;
  // Accept then stops on the null.
  EXPECT_TRUE(dialog) << "no open dialog";
  return dialog;
}

HWND WindowFixture::SaveDialog() {
  HWND dialog = window_->WaitSaveDialog();
  EXPECT_TRUE(dialog) << "no save dialog";
  return dialog;
}

void WindowFixture::Accept(HWND dialog, const std::wstring& path) {
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(window_->Accept(dialog, path)) << "the dialog stayed";
}

void WindowFixture::Answer(HWND box, int button) {
  ASSERT_TRUE(box);
  EXPECT_TRUE(window_->Answer(box, button)) << "the box stayed";
}

std::wstring WindowFixture::CloseMessageBox() {
  std::wstring text = window_->CloseMessageBox();
  EXPECT_TRUE(window_->Idle()) << "the window is not idle after its box";
  return text;
}

void WindowFixture::WaitIdle() { ASSERT_TRUE(window_->WaitIdle()) << "the window did not come back to idle"; }

void WindowFixture::WaitConverted() {
  ASSERT_TRUE(window_->WaitConverted()) << "status: " << win::Utf8(Status());
}

void WindowFixture::Settle() {
  // The order matters: a dialog could still come from a message not yet handled, so the queue is
  // drained before looking.
  ASSERT_TRUE(window_->Drain()) << "the window took no more messages";
  EXPECT_TRUE(window_->NoDialog()) << "a dialog or box is up";
}

std::map<std::wstring, std::string> WindowFixture::Files() const {
  std::map<std::wstring, std::string> files;
  // texts_ lies inside folder_, so one recursive walk covers both. Comparing two of these maps
  // shows a file added, removed or changed.
  for (const auto& entry : fs::recursive_directory_iterator(folder_))
    if (entry.is_regular_file() && entry.path().filename() != L"Quorlane.exe")
      files[entry.path().wstring()] = uidriver::ReadBytes(entry.path());
  return files;
}

std::set<std::wstring> WindowFixture::Names(const fs::path& folder) {
  std::set<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) names.insert(entry.path().filename().wstring());
  return names;
}

}  // namespace window_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already taken its own flags out of argv: with "--gtest_filter=X path", argc
  // is now 2 and argv[1] is the path. Without a path the string stays empty and SetUp fails each
  // test.
  if (argc > 1) window_test::quorlaneExe = uidriver::WindowsPath(argv[argc - 1]);
  return RUN_ALL_TESTS();
}
