#include "installer/tests/PagesFixture.h"

#include "tests/driver/Screenshot.h"
#include "tests/driver/Scratch.h"

#include <objbase.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace pages_test {

std::wstring gExe;

namespace {

int Dpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}
}  // namespace

int Scale(int pixels) { return MulDiv(pixels, Dpi(), 96); }

bool Visible(HWND w) { return IsWindowVisible(w) != FALSE; }

GUITHREADINFO ThreadState(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info;
}
HWND Focus(HWND window) { return ThreadState(window).hwndFocus; }

bool Activate(HWND window) {
  SetForegroundWindow(window);
  return uidriver::WaitUntil([&] { return ThreadState(window).hwndActive == window; });
}

SIZE ClientSize(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  return {r.right, r.bottom};
}

std::string Text(HWND w) { return win::Utf8(uidriver::Text(w)); }

std::vector<std::string> ListLines(HWND list) {
  std::vector<std::string> lines;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    lines.push_back(win::Utf8(text));
  }
  return lines;
}

std::string ComboLine(HWND combo, LRESULT line) {
  if (line < 0) return "";
  std::wstring text(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, line, 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXT, line, reinterpret_cast<LPARAM>(text.data()))));
  return win::Utf8(text);
}

std::string ComboSelected(HWND combo) { return ComboLine(combo, SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

std::vector<std::string> MemoLines(HWND memo) {
  std::vector<std::string> lines;
  const std::string text = Text(memo);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The second click is posted only once the first has highlighted the line: a double click may
// rebuild the list, and the highlight would not be seen.
void ClickLine(HWND list, int line, bool twice) {
  SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(line), 0);
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  const int height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  const int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
  const LPARAM at = MAKELPARAM(20, (line - top) * height + height / 2);
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == line; }));
  if (twice) {
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
  }
}

int LineOf(HWND list, const std::string& text) {
  std::vector<std::string> lines = ListLines(list);
  auto it = std::find(lines.begin(), lines.end(), text);
  return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

void PressKey(HWND control, WPARAM key) {
  PostMessageW(control, WM_KEYDOWN, key, 1);
  PostMessageW(control, WM_KEYUP, key, 0xC0000001);
  uidriver::Sync(control);
}

namespace {

uint64_t FreeMegabytesNow(const std::wstring& root) {
  DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
  EXPECT_TRUE(GetDiskFreeSpaceW(root.c_str(), &sectors, &bytes, &freeClusters, &total));
  return (uint64_t{sectors} * bytes * freeClusters) >> 20;
}

}  // namespace

void ExpectFreeSpaceLine(const std::string& line, const std::string& root) {
  const std::string head = " На диске " + root + " свободно: ";
  const std::string tail = " Mb Требуется для программы: 1 Mb";
  ASSERT_EQ(line.substr(0, head.size()), head) << line;
  ASSERT_GT(line.size(), head.size() + tail.size()) << line;
  ASSERT_EQ(line.substr(line.size() - tail.size()), tail) << line;
  const std::string digits = line.substr(head.size(), line.size() - head.size() - tail.size());
  ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << line;
  // Others write to the same disk while the test runs: the page's figure lies within what the
  // system says now, give or take a little.
  const uint64_t shown = std::stoull(digits), now = FreeMegabytesNow(win::Wide(root));
  EXPECT_LE(shown, now + 64) << line;
  EXPECT_GE(shown + 64, now) << line;
}

void RemoveRecord() { uidriver::DeleteMachineKey(L"SOFTWARE", L"Zembrook"); }

LSTATUS DamageInstallDate() {
  HKEY key = nullptr;
  const LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zembrook\\Quorlane", 0,
                                       KEY_ALL_ACCESS | KEY_WOW64_32KEY, &key);
  if (opened != ERROR_SUCCESS) return opened;
  const DWORD four = 4;
  RegSetValueExW(key, L"dattim", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&four), sizeof four);
  RegCloseKey(key);
  return opened;
}

void MakeFolder(const std::string& path) { ASSERT_TRUE(CreateDirectoryW(win::Wide(path).c_str(), nullptr)) << path; }
void MakeFile(const std::string& path) { std::ofstream(win::Wide(path).c_str()) << "x"; }

std::string TempFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::string folder = win::Utf8(temp);
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  folder[0] = static_cast<char>(toupper(folder[0]));
  return folder;
}

std::string ProgramFiles() {
  wchar_t folder[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"ProgramFiles", folder, MAX_PATH);
  return win::Utf8(std::wstring(folder, n));
}

void Shoot(HWND window, const wchar_t* name) {
  uidriver::SaveScreenshot(window, gExe.substr(0, gExe.find_last_of(L'\\')) + L"\\Tamberly-" + name + L".png");
}

// One installer, started in a folder of its own with three subfolders; the record is removed

void Installer::SetUp() {
  RemoveRecord();
  // Under Program Files, where the folder page opens.
  start_ = ProgramFiles() + "\\Установка " + scratch::RunTag();
  RemoveTree(start_);
  MakeFolder(start_);
  for (const char* name : {"Бета", "альфа", "Gamma"}) MakeFolder(start_ + "\\" + name);
  MakeFolder(start_ + "\\альфа\\внутри");
  MakeFile(start_ + "\\файл.txt");
  Start(start_);
}

void Installer::TearDown() {
  program_.reset();
  RemoveRecord();
  RemoveTree(start_);
}

void Installer::Start(const std::string& folder, const std::wstring& exe) {
  program_ = std::make_unique<Program>(exe, win::Wide(folder));
  const installer_road::Pages pages = installer_road::FindPages(*program_);
  welcome_ = pages.welcome;
  folder_ = pages.folder;
  ready_ = pages.ready;
  installed_ = pages.installed;
  ASSERT_NE(welcome_, nullptr) << "the welcome page did not open";
  ASSERT_TRUE(pages.Found());
}

void Installer::Go(HWND page, int button, HWND shown, bool hides) {
  uidriver::Click(Item(page, button));
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Visible(shown) && !(hides && Visible(page)); }))
      << "the page did not change";
}

void Installer::ToFolderPage(bool openStart) {
  Go(welcome_, welcome_page::kNextButton, folder_);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return !uidriver::StatusText(Item(folder_, folder_page::kStatus)).empty(); }));
  if (!openStart) return;
  ASSERT_EQ(Text(Item(folder_, folder_page::kChosenFolder)), ProgramFiles()) << "the page opens in Program Files";
  OpenSubfolder(start_.substr(start_.find_last_of('\\') + 1));
}

void Installer::OpenSubfolder(const std::string& name) {
  HWND list = Item(folder_, folder_page::kFolders), open = Item(folder_, folder_page::kChosenFolder);
  const std::string before = Text(open);
  const int line = LineOf(list, name);
  ASSERT_GE(line, 0) << name;
  ClickLine(list, line, true);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Text(open) != before; })) << name;
}

bool Installer::Ended() { return program_->WaitExit(10000) && program_->ExitCode() == 0; }

}  // namespace pages_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    fprintf(stderr, "usage: installer_pages_test TAMBERLY.EXE\n");
    return 2;
  }
  pages_test::gExe = uidriver::WindowsPath(argv[1]);
  CoInitialize(nullptr);
  int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
