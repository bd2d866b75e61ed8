// The real Tamberly.exe driven from outside, as a user would: its pages, their navigation and the
// folder page. Usage: installer_pages_test TAMBERLY.EXE [gtest options]. The suite CdDrive needs
// a CD drive e: in the prefix (tests/with-cd-drive.sh makes one); the others need none.
#include "Driver.h"
#include "Handles.h"
#include "InstallRecord.h"
#include "InstallSteps.h"
#include "Records.h"
#include "Screenshot.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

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

// Control ids follow the order of each page's description.
namespace welcome {
constexpr int Label1 = 101, Label2 = 102, btnStep1 = 103, btnQuit1 = 104;
}
namespace folder {
constexpr int DCB1 = 102, DLB1 = 103, labDIR = 105, edPapka = 107, btnBack = 108, btnBreak2 = 109,
              btnStep2 = 110, SB3 = 111;
}
namespace ready {
constexpr int labPapka = 102, btnBack2 = 103, btnBreak = 104, btnInstall = 105;
}
namespace msg {
constexpr int Label1 = 100, Memo1 = 101, btnExit2 = 104;
}

int Dpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}
int Scale(int pixels) { return MulDiv(pixels, Dpi(), 96); }

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

bool Visible(HWND w) { return IsWindowVisible(w) != FALSE; }

GUITHREADINFO ThreadState(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info;
}
HWND Focus(HWND window) { return ThreadState(window).hwndFocus; }

// Makes a window the foreground one and waits until its own thread has taken the change in.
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

// Mouse clicks on a list line, posted like the system posts them; returns once the first click
// has highlighted the line (what a double click does comes later). The second click is posted
// only then: a double click may rebuild the list, and the highlight would not be seen.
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

// The free-space line for a drive root, as the folder page words it, with the megabytes that
// GetDiskFreeSpace gives now.
uint64_t FreeMegabytesNow(const std::wstring& root) {
  DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
  EXPECT_TRUE(GetDiskFreeSpaceW(root.c_str(), &sectors, &bytes, &freeClusters, &total));
  return (uint64_t{sectors} * bytes * freeClusters) >> 20;
}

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

using uidriver::RemoveTree;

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

void Shoot(HWND window, const wchar_t* name) {
  uidriver::SaveScreenshot(window, Folder(gExe) + L"\\Tamberly-" + name + L".png");
}

// One installer, started in a folder of its own with three subfolders; the record is removed
// before and after.
class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveRecord();
    start_ = TempFolder() + "\\Установка " + std::to_string(GetCurrentProcessId());
    RemoveTree(start_);
    MakeFolder(start_);
    for (const char* name : {"Бета", "альфа", "Gamma"}) MakeFolder(start_ + "\\" + name);
    MakeFolder(start_ + "\\альфа\\внутри");
    MakeFile(start_ + "\\файл.txt");
    Start(start_);
  }
  void TearDown() override {
    program_.reset();
    RemoveRecord();
    RemoveTree(start_);
  }

  void Start(const std::string& folder) {
    program_ = std::make_unique<Program>(gExe, win::Wide(folder));
    welcome_ = uidriver::WaitTopWindow(program_->Id(), L"TfrmMain1");
    ASSERT_NE(welcome_, nullptr) << "the welcome page did not open";
    folder_ = uidriver::FindAnyTopWindow(program_->Id(), L"TfrmGetDir");
    ready_ = uidriver::FindAnyTopWindow(program_->Id(), L"TfrmInstall");
    msg_ = uidriver::FindAnyTopWindow(program_->Id(), L"TfrmMsg");
    ASSERT_TRUE(folder_ && ready_ && msg_);
  }

  HWND Item(HWND page, int id) const { return GetDlgItem(page, id); }

  // Presses a button on page and waits until shown is shown and, unless told otherwise, page
  // hidden.
  void Go(HWND page, int button, HWND shown, bool hides = true) {
    uidriver::Click(Item(page, button));
    ASSERT_TRUE(uidriver::WaitUntil([&] { return Visible(shown) && !(hides && Visible(page)); }))
        << "the page did not change";
  }

  // Welcome -> folder page, and the first filling of its lists.
  void ToFolderPage() {
    Go(welcome_, welcome::btnStep1, folder_);
    ASSERT_TRUE(uidriver::WaitUntil([&] { return !uidriver::StatusText(Item(folder_, folder::SB3)).empty(); }));
  }

  bool Ended() { return program_->WaitExit(10000) && program_->ExitCode() == 0; }

  std::string start_;
  std::unique_ptr<Program> program_;
  HWND welcome_ = nullptr, folder_ = nullptr, ready_ = nullptr, msg_ = nullptr;
};

TEST_F(Installer, OpensOnTheWelcomePageAlone) {
  EXPECT_EQ(Text(welcome_), "    Инсталлируем Quorlane");
  EXPECT_EQ(Text(folder_), "   Выберите место для установки");
  EXPECT_EQ(Text(ready_), "   Все готово для установки");
  EXPECT_EQ(Text(msg_), "   Программа уже установлена");
  EXPECT_FALSE(Visible(folder_) || Visible(ready_) || Visible(msg_));

  EXPECT_EQ(Text(Item(welcome_, welcome::Label1)),
            "Если Вы имеете права администратора на этом компьютере, то можете приступить к инсталляции / "
            "удалению программы Quorlane.");
  EXPECT_EQ(Text(Item(welcome_, welcome::Label2)),
            "Программа тестирована, но, как принято, автор не несет ответственности за последствия её "
            "использования.");
  EXPECT_EQ(Text(Item(welcome_, welcome::btnStep1)), "Далее ->");
  EXPECT_EQ(Text(Item(welcome_, welcome::btnQuit1)), "Выход");
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Focus(welcome_) == Item(welcome_, welcome::btnStep1); })) << "focus";
  EXPECT_EQ(GetWindowLongW(Item(welcome_, welcome::btnStep1), GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON);

  // Layout: client sizes, a control's rectangle, centred on the work area.
  const struct {
    HWND page;
    int width, height;
  } sizes[] = {{welcome_, 469, 171}, {folder_, 531, 278}, {ready_, 530, 147}, {msg_, 427, 143}};
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  for (const auto& s : sizes) {
    SCOPED_TRACE(Text(s.page));
    SIZE client = ClientSize(s.page);
    EXPECT_EQ(client.cx, Scale(s.width));
    EXPECT_EQ(client.cy, Scale(s.height));
    RECT outer{};
    GetWindowRect(s.page, &outer);
    EXPECT_NEAR((outer.left + outer.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((outer.top + outer.bottom) / 2, (work.top + work.bottom) / 2, 1);
  }
  RECT next = uidriver::RectInParent(Item(welcome_, welcome::btnStep1));
  EXPECT_EQ(next.left, Scale(320));
  EXPECT_EQ(next.top, Scale(134));
  EXPECT_EQ(next.right - next.left, Scale(145));
  EXPECT_EQ(next.bottom - next.top, Scale(31));
  EXPECT_FALSE(GetWindowLongW(welcome_, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  EXPECT_FALSE(GetWindowLongW(welcome_, GWL_STYLE) & WS_THICKFRAME);
  EXPECT_TRUE(GetWindowLongW(msg_, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  Shoot(welcome_, L"welcome");

  uidriver::Click(Item(welcome_, welcome::btnQuit1));
  EXPECT_TRUE(Ended());
}

TEST_F(Installer, NextWithoutRecordOpensTheFolderPage) {
  ToFolderPage();
  EXPECT_FALSE(Visible(welcome_));
  EXPECT_EQ(GetForegroundWindow(), folder_);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Focus(folder_) == Item(folder_, folder::btnStep2); })) << "focus";

  const std::string status = win::Utf8(uidriver::StatusText(Item(folder_, folder::SB3)));
  ExpectFreeSpaceLine(status, "c:\\");
  EXPECT_EQ(ComboSelected(Item(folder_, folder::DCB1)).substr(0, 4), "c: [");
  EXPECT_EQ(Text(Item(folder_, folder::labDIR)), start_);
  EXPECT_EQ(Text(Item(folder_, folder::edPapka)), "Quorlane");

  // The levels from the root down, then the subfolders in alphabetical order.
  std::vector<std::string> expected{"C:\\"};
  for (size_t at = 3; at <= start_.size();) {
    size_t end = std::min(start_.find('\\', at), start_.size());
    expected.push_back(start_.substr(at, end - at));
    at = end + 1;
  }
  for (const char* name : {"Gamma", "альфа", "Бета"}) expected.push_back(name);
  HWND list = Item(folder_, folder::DLB1);
  EXPECT_EQ(ListLines(list), expected);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), Scale(18));
  Shoot(folder_, L"folder");

  // Back, and on again: the page is as it was left.
  Go(folder_, folder::btnBack, welcome_);
  Go(welcome_, welcome::btnStep1, folder_);
  EXPECT_FALSE(Visible(welcome_));
  EXPECT_EQ(win::Utf8(uidriver::StatusText(Item(folder_, folder::SB3))), status);
  EXPECT_EQ(ListLines(list), expected);
}

TEST_F(Installer, TheOpenFolderAndTheNameMakeTheProgramFolder) {
  ToFolderPage();
  HWND list = Item(folder_, folder::DLB1);
  HWND name = Item(folder_, folder::edPapka);
  HWND label = Item(ready_, ready::labPapka);

  // A double click opens a folder; a single click only highlights one.
  HWND open = Item(folder_, folder::labDIR);
  ClickLine(list, LineOf(list, "альфа"), true);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Text(open) == start_ + "\\альфа"; })) << Text(open);
  ClickLine(list, LineOf(list, "внутри"), false);
  uidriver::Sync(list);
  EXPECT_EQ(Text(open), start_ + "\\альфа");
  Go(folder_, folder::btnStep2, ready_);
  EXPECT_EQ(Text(label), start_ + "\\альфа\\Quorlane");
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Focus(ready_) == Item(ready_, ready::btnInstall); })) << "focus";
  EXPECT_EQ(Text(Item(ready_, ready::btnInstall)), "Установить ->");
  Shoot(ready_, L"ready");

  // Back and on as often as one likes: the program folder is what the folder page holds.
  const struct {
    const char* typed;
    std::string expected;
  } cases[] = {
      {"\\Имя", start_ + "\\альфа\\Имя"},
      {"", start_ + "\\альфа\\"},
      {"Quorlane\\", start_ + "\\альфа\\Quorlane\\"},
  };
  for (const auto& c : cases) {
    Go(ready_, ready::btnBack2, folder_);
    uidriver::SetText(name, win::Wide(c.typed));
    Go(folder_, folder::btnStep2, ready_);
    EXPECT_EQ(Text(label), c.expected) << c.typed;
    Go(ready_, ready::btnBack2, folder_);
    Go(folder_, folder::btnStep2, ready_);
    EXPECT_EQ(Text(label), c.expected) << c.typed;
  }

  // The root's line opens the root: one backslash between it and the name. Enter in the name
  // box presses "Далее ->".
  Go(ready_, ready::btnBack2, folder_);
  ClickLine(list, 0, true);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Text(open) == "C:\\"; })) << Text(open);
  uidriver::SetText(name, L"Quorlane");
  PostMessageW(name, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageW(name, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  uidriver::Sync(name);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Focus(folder_) == name; }));
  PressKey(name, VK_RETURN);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Visible(ready_); }));
  EXPECT_EQ(Text(label), "C:\\Quorlane");
}

TEST_F(Installer, ALongOpenFolderIsShortenedInItsLabel) {
  std::string deep = start_;
  for (const char* name : {"Папка с очень длинным именем номер один", "Папка с очень длинным именем номер два",
                           "Последняя"}) {
    deep += "\\";
    deep += name;
    MakeFolder(deep);
  }
  program_.reset();
  Start(deep);
  ToFolderPage();
  HWND label = Item(folder_, folder::labDIR);
  const std::string shown = Text(label);
  EXPECT_EQ(shown.substr(0, 7), "C:\\...\\") << shown;
  const std::string last = "\\Последняя";
  ASSERT_GT(shown.size(), last.size());
  EXPECT_EQ(shown.substr(shown.size() - last.size()), last) << shown;
  RECT rect = uidriver::RectInParent(label);
  EXPECT_LE(rect.right - rect.left, Scale(409));
  EXPECT_GT(rect.right - rect.left, Scale(200));  // no more of it left out than needed
}

TEST_F(Installer, RecordOpensTheAlreadyInstalledPageInFront) {
  const std::string installed = start_ + "\\Бета";
  for (const char* file : {"Quorlane.exe", "Тест.txt"}) MakeFile(installed + "\\" + file);
  ASSERT_EQ(WriteInstallPath(installed), 1);
  ASSERT_EQ(WriteInstallDate(), 1);

  Go(welcome_, welcome::btnStep1, msg_, false);
  EXPECT_TRUE(Visible(welcome_));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return GetForegroundWindow() == msg_; }));
  HWND memo = Item(msg_, msg::Memo1);
  const std::vector<std::string> files{"Quorlane.exe", "Тест.txt"};
  EXPECT_TRUE(uidriver::WaitUntil([&] { return MemoLines(memo) == files; }));
  EXPECT_EQ(Text(Item(msg_, msg::Label1)), "Папка: " + installed);
  RECT label = uidriver::RectInParent(Item(msg_, msg::Label1));
  EXPECT_GT(label.right - label.left, Scale(100));  // sized to its text
  const LONG memoStyle = GetWindowLongW(memo, GWL_STYLE);
  EXPECT_TRUE((memoStyle & ES_READONLY) && (memoStyle & WS_VSCROLL) && (memoStyle & ES_MULTILINE));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return Focus(msg_) == Item(msg_, msg::btnExit2); })) << "focus";
  Shoot(msg_, L"msg");

  // Coming back from another program lists nothing afresh; coming back from the welcome page
  // does.
  MakeFile(installed + "\\новый.txt");
  HWND other = CreateWindowExW(0, L"STATIC", L"другая программа", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(Activate(other));
  ASSERT_TRUE(Activate(msg_));
  DestroyWindow(other);
  ASSERT_TRUE(Activate(welcome_));  // taken in after the page's activation above
  EXPECT_EQ(MemoLines(memo).size(), 2u);
  ASSERT_TRUE(Activate(msg_));
  EXPECT_TRUE(uidriver::WaitUntil([&] { return MemoLines(memo).size() == 3; }));
  EXPECT_EQ(MemoLines(memo), (std::vector<std::string>{"Quorlane.exe", "Тест.txt", "новый.txt"}));

  // The welcome page behind stays usable: with the record gone, its "Далее ->" opens the folder
  // page and hides the welcome page; the already-installed page stays.
  RemoveRecord();
  ASSERT_TRUE(Activate(welcome_));
  Go(welcome_, welcome::btnStep1, folder_);
  EXPECT_TRUE(Visible(msg_));
}

TEST_F(Installer, EnterOnTheAlreadyInstalledPageEndsTheProgram) {
  ASSERT_EQ(WriteInstallPath(start_), 1);
  ASSERT_EQ(WriteInstallDate(), 1);
  Go(welcome_, welcome::btnStep1, msg_, false);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return MemoLines(Item(msg_, msg::Memo1)).size() == 1; }));
  EXPECT_EQ(MemoLines(Item(msg_, msg::Memo1)), (std::vector<std::string>{"файл.txt"}));
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Focus(msg_) == Item(msg_, msg::btnExit2); }));
  PressKey(Focus(msg_), VK_RETURN);
  EXPECT_TRUE(Ended());
}

// The record's date stored as a number, which no date can be read back from; the open's outcome.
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

TEST_F(Installer, DamagedRecordIsReportedAndTheWelcomePageStays) {
  ASSERT_EQ(WriteInstallPath(start_), 1);
  ASSERT_EQ(DamageInstallDate(), ERROR_SUCCESS);

  uidriver::Click(Item(welcome_, welcome::btnStep1));
  HWND box = uidriver::WaitMessageBox(program_->Id());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(win::Utf8(uidriver::MessageBoxText(box)), "Invalid data type for 'dattim'");
  EXPECT_EQ(Text(box), "Tamberly");
  uidriver::PressButton(box, IDOK);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return !IsWindow(box) || !Visible(box); }));
  uidriver::Sync(welcome_);
  EXPECT_TRUE(Visible(welcome_));
  EXPECT_FALSE(Visible(folder_) || Visible(ready_) || Visible(msg_));
  EXPECT_EQ(program_->ExitCode(), STILL_ACTIVE);
}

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
  Go(folder_, folder::btnStep2, ready_);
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
    EXPECT_FALSE(Visible(welcome_) || Visible(folder_) || Visible(msg_));
    EXPECT_EQ(TaskbarButtons(program_->Id()), one);
  }

  // Over a message box (a damaged record) and on the already-installed page in front of the
  // welcome page.
  Go(ready_, ready::btnBack2, folder_);
  Go(folder_, folder::btnBack, welcome_);
  ASSERT_EQ(WriteInstallPath(start_), 1);
  ASSERT_EQ(DamageInstallDate(), ERROR_SUCCESS);
  uidriver::Click(Item(welcome_, welcome::btnStep1));
  HWND box = uidriver::WaitMessageBox(program_->Id());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TaskbarButtons(program_->Id()), one) << "message box";
  EXPECT_NE(GetWindow(box, GW_OWNER), nullptr);
  uidriver::PressButton(box, IDOK);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return !IsWindow(box) || !Visible(box); }));
  ASSERT_EQ(WriteInstallDate(), 1);
  Go(welcome_, welcome::btnStep1, msg_, false);
  EXPECT_EQ(TaskbarButtons(program_->Id()), one) << "already installed";
}

// Started in the Windows folder or below it, the folder page opens in the installer's own folder
// instead; a folder that only begins like the Windows folder is not inside it.
TEST_F(Installer, StartedInTheSystemFolderTheFolderPageOpensInItsOwn) {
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
  const struct {
    std::string current, shown;
  } cases[] = {
      {system + "\\system32", start_},
      {upper, start_},
      {system, start_},
      {sibling, sibling},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    program_ = std::make_unique<Program>(win::Wide(copy), win::Wide(c.current));
    welcome_ = uidriver::WaitTopWindow(program_->Id(), L"TfrmMain1");
    ASSERT_NE(welcome_, nullptr);
    folder_ = uidriver::FindAnyTopWindow(program_->Id(), L"TfrmGetDir");
    ToFolderPage();
    EXPECT_EQ(Text(Item(folder_, folder::labDIR)), c.shown);
    if (c.shown == start_) {
      const std::vector<std::string> lines = ListLines(Item(folder_, folder::DLB1));
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
                (std::vector<std::string>{"Gamma", "альфа", "Бета"}));
    }
    program_.reset();
  }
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
      {"welcome", [] {}, [&] { return welcome_; }, welcome::btnQuit1},
      {"folder", [&] { ToFolderPage(); }, [&] { return folder_; }, folder::btnBreak2},
      {"ready", [&] { ToFolderPage(); Go(folder_, folder::btnStep2, ready_); }, [&] { return ready_; }, ready::btnBreak},
      {"already installed",
       [&] {
         ASSERT_EQ(WriteInstallPath(start_), 1);
         ASSERT_EQ(WriteInstallDate(), 1);
         Go(welcome_, welcome::btnStep1, msg_, false);
       },
       [&] { return msg_; }, msg::btnExit2},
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
    HWND statusBar = Item(folder_, folder::SB3);
    ASSERT_TRUE(uidriver::WaitUntil([&] { return !uidriver::StatusText(statusBar).empty(); }));
    EXPECT_EQ(uidriver::FindMessageBox(program_->Id()), nullptr);
    EXPECT_EQ(ComboSelected(Item(folder_, folder::DCB1)).substr(0, 4), "c: [");
    ExpectFreeSpaceLine(win::Utf8(uidriver::StatusText(statusBar)), "c:\\");
    EXPECT_EQ(Text(Item(folder_, folder::labDIR)).substr(0, 3), "C:\\");
  }
};

TEST_F(CdDrive, PickingItGivesOneMessageAndDriveC) {
  ToFolderPage();
  HWND combo = Item(folder_, folder::DCB1);
  std::vector<std::string> lines;
  for (LRESULT i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) lines.push_back(ComboLine(combo, i));
  auto e = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.substr(0, 2) == "e:"; });
  ASSERT_NE(e, lines.end());
  EXPECT_EQ(e->substr(0, 4), "e: [");
  ASSERT_TRUE(std::is_sorted(lines.begin(), lines.end()));

  // What the list sends when the user picks a line.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(e - lines.begin()), 0);
  PostMessageW(folder_, WM_COMMAND, MAKEWPARAM(folder::DCB1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  ExpectOneMessageThenDriveC();
  EXPECT_EQ(Text(Item(folder_, folder::labDIR)), start_);  // C was the open folder's drive already
}

TEST_F(CdDrive, StartedFromItTheFolderPageOpensOnDriveC) {
  program_.reset();
  Start("E:\\");
  uidriver::Click(Item(welcome_, welcome::btnStep1));
  ASSERT_TRUE(uidriver::WaitUntil([&] { return Visible(folder_); }));
  ExpectOneMessageThenDriveC();
  EXPECT_EQ(ListLines(Item(folder_, folder::DLB1)).front(), "C:\\");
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
  program_ = std::make_unique<Program>(win::Wide(copy), win::Wide(start_));
  welcome_ = uidriver::WaitTopWindow(program_->Id(), L"TfrmMain1");
  ASSERT_NE(welcome_, nullptr);
  folder_ = uidriver::FindAnyTopWindow(program_->Id(), L"TfrmGetDir");
  ToFolderPage();

  HWND combo = Item(folder_, folder::DCB1);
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

// ---- Installing and removing, the whole road -------------------------------------------------

constexpr int kReadySB5 = 106, kMsgRpt = 102, kMsgDel2 = 103;
const char kFinished[] = "Установка закончена";
const char kNotInstalled[] = " Установка не выполнена";
const std::vector<std::string> kSix = {"QuorHLP.htm", "Quorlane.exe", "Test1.txt",
                                       "styles.css",  "text1.gif",    "text2.gif"};

std::vector<std::string> SortedFiles(const std::string& folder) {
  std::vector<std::string> names = install::ListFiles(folder);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(win::Wide(path).c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opens only when no one else has the file open.
bool OpensUnshared(const std::string& path) {
  HANDLE file = CreateFileW(win::Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

struct Link {
  std::string target, arguments, folder, icon;
  int iconIndex = -1;
};

Link ReadLink(const std::string& file) {
  Link link;
  win::Com<IShellLinkW> shell;
  win::Com<IPersistFile> persist;
  wchar_t text[1024];
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shell.PutVoid())) ||
      FAILED(shell->QueryInterface(IID_IPersistFile, persist.PutVoid())) ||
      FAILED(persist->Load(win::Wide(file).c_str(), STGM_READ)))
    return link;
  if (SUCCEEDED(shell->GetPath(text, 1024, nullptr, SLGP_RAWPATH))) link.target = win::Utf8(text);
  if (SUCCEEDED(shell->GetArguments(text, 1024))) link.arguments = win::Utf8(text);
  if (SUCCEEDED(shell->GetWorkingDirectory(text, 1024))) link.folder = win::Utf8(text);
  if (SUCCEEDED(shell->GetIconLocation(text, 1024, &link.iconIndex))) link.icon = win::Utf8(text);
  return link;
}

// What one press of an install or remove button showed: the ready page's status texts as they
// came, the message boxes (each answered with OK), and the time to the end.
struct Outcome {
  std::vector<std::string> statuses, messages;
  bool welcomeUsableBehindABox = false;  // a box must hold every page, not just its owner
  double seconds = 0;
};

class Road : public Installer {
 protected:
  void SetUp() override {
    Installer::SetUp();
    name_ = "Тест Quorlane " + std::to_string(GetCurrentProcessId());
    target_ = "C:\\Program Files\\" + name_;
    link_ = install::GetSpecialFolderPath(nullptr, 0) + "QUORLANE.lnk";
    Clean();
  }
  void TearDown() override {
    Installer::TearDown();
    Clean();
  }
  void Clean() {
    for (const std::string& file : install::ListFiles(target_))
      SetFileAttributesW(win::Wide(target_ + "\\" + file).c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveTree(target_);
    DeleteFileW(win::Wide(link_).c_str());
  }

  // A fresh installer started in C:\Program Files, through the folder page to the ready page.
  void ToReadyPage(const std::string& name) {
    program_.reset();
    Start("C:\\Program Files");
    ToFolderPage();
    uidriver::SetText(Item(folder_, folder::edPapka), win::Wide(name));
    Go(folder_, folder::btnStep2, ready_);
  }

  // Installing ends with one of its last two status texts; removal sets none, so it is taken as
  // over once no box has come for a while (longer than its own 500 ms wait).
  Outcome Press(HWND page, int button, bool installs) {
    Outcome o;
    const ULONGLONG start = GetTickCount64();
    ULONGLONG lastBox = start;
    HWND status = Item(ready_, kReadySB5);
    // The click is posted, and a sent message may be answered before it is taken: until the status
    // changes, the text there is the last installation's, not this one's.
    const std::string before = installs ? win::Utf8(uidriver::StatusText(status)) : std::string();
    bool begun = false;
    uidriver::Click(Item(page, button));
    while (GetTickCount64() - start < 120000) {
      uidriver::Sync(page);  // answered when the installer takes messages: a box, a wait, or idle
      if (installs) {
        std::string text = win::Utf8(uidriver::StatusText(status));
        begun = begun || text != before;
        if (begun && !text.empty() && (o.statuses.empty() || o.statuses.back() != text)) o.statuses.push_back(text);
      }
      HWND box = nullptr;
      uidriver::WaitUntil([&] { return (box = uidriver::FindMessageBox(program_->Id())) != nullptr; }, 50);
      if (box) {
        if (IsWindowVisible(welcome_) && IsWindowEnabled(welcome_)) o.welcomeUsableBehindABox = true;
        o.messages.push_back(win::Utf8(uidriver::AnswerMessageBox(box)));
        lastBox = GetTickCount64();
        continue;
      }
      if (installs ? !o.statuses.empty() && (o.statuses.back() == kFinished || o.statuses.back() == kNotInstalled)
                   : GetTickCount64() - lastBox > 2000)
        break;
      Sleep(20);
    }
    o.seconds = static_cast<double>(GetTickCount64() - start) / 1000;
    return o;
  }

  std::string name_, target_, link_;
};

TEST_F(Road, FirstInstallThenConvertThenReinstallThenRemove) {
  ToReadyPage(name_);
  EXPECT_EQ(Text(Item(ready_, ready::labPapka)), target_);
  Outcome install = Press(ready_, ready::btnInstall, true);
  std::printf("Время установки (от \"Установить ->\" до последнего текста): %.2f с\n", install.seconds);
  EXPECT_TRUE(install.messages.empty()) << install.messages.front();
  // Whatever of the three texts could be caught on the way, in their order, ending in the last.
  const std::vector<std::string> order = {" Инсталляция выполнена успешно. Однако, подождите немного...",
                                          "Подождите немного...", kFinished};
  ASSERT_FALSE(install.statuses.empty());
  EXPECT_EQ(install.statuses.back(), kFinished);
  EXPECT_TRUE(std::includes(order.begin(), order.end(), install.statuses.begin(), install.statuses.end(),
                            [&](const std::string& a, const std::string& b) {
                              return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
                            }));

  // The record, the six files and nothing else, the shortcut.
  std::string path, date;
  ASSERT_TRUE(ReadInstallRecord(path, date));
  EXPECT_EQ(path, target_);
  EXPECT_FALSE(date.empty());
  EXPECT_EQ(SortedFiles(target_), kSix);
  Link link = ReadLink(link_);
  EXPECT_EQ(link.target, target_ + "\\QUORLANE.EXE");
  EXPECT_EQ(link.arguments, "/H");
  EXPECT_EQ(link.folder, target_);
  EXPECT_EQ(link.icon, target_ + "\\QUORLANE.EXE");
  EXPECT_EQ(link.iconIndex, 0);

  // The converter, started as the shortcut starts it, converts the sample text.
  {
    Program quorlane(win::Wide(link.target), win::Wide(link.folder), L"", win::Wide(link.arguments));
    HWND main = uidriver::WaitTopWindow(quorlane.Id(), L"TfrmMain1");
    ASSERT_NE(main, nullptr);
    HWND convert = uidriver::FindChild(main, L"Button", L"Выбрать файл и преобразовать ");
    ASSERT_NE(convert, nullptr);
    uidriver::Click(convert);
    HWND open = uidriver::WaitFileDialog(quorlane.Id(), L"Выберите текстовый файл для преобразования");
    ASSERT_NE(open, nullptr);
    uidriver::AcceptFileDialog(open, win::Wide(target_ + "\\Test1.txt"));
    HWND save = uidriver::WaitFileDialog(quorlane.Id(), L"Задайте имя для преобразованного файла ");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(win::Utf8(uidriver::FileNameBox(save)), "Test1_.txt");
    uidriver::AcceptFileDialog(save);
    const std::string output = target_ + "\\Test1_.txt";
    // The window holds its output unshared while it converts and shows its button again only
    // after it has closed the file: both together mean the output is whole.
    ASSERT_TRUE(uidriver::WaitUntil([&] { return IsWindowVisible(convert) && OpensUnshared(output); }));
    // The sample's three lines of 26, 68 and 16 bytes, each padded to a multiple of 26.
    const std::string sample = ReadFile(target_ + "\\Test1.txt");
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < sample.size(); at = end + 2) {
      end = sample.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      lines.push_back(sample.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(lines[0].size(), 26u);
    ASSERT_EQ(lines[1].size(), 68u);
    ASSERT_EQ(lines[2].size(), 16u);
    const std::string expected = lines[0] + lines[1] + std::string(10, ' ') + lines[2] + std::string(10, ' ');
    EXPECT_EQ(ReadFile(output), expected);
    EXPECT_EQ(expected.size(), 130u);
    uidriver::Click(uidriver::FindChild(main, L"Button", L"Выход"));
    EXPECT_TRUE(quorlane.WaitExit(10000));
  }

  // The next run opens the already-installed page with the folder's files.
  program_.reset();
  Start(start_);
  Go(welcome_, welcome::btnStep1, msg_, false);
  HWND memo = Item(msg_, msg::Memo1);
  EXPECT_TRUE(uidriver::WaitUntil([&] { return MemoLines(memo).size() == 7; }));
  std::vector<std::string> listed = MemoLines(memo);
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> seven = kSix;
  seven.push_back("Test1_.txt");
  std::sort(seven.begin(), seven.end());
  EXPECT_EQ(listed, seven);
  EXPECT_EQ(Text(Item(msg_, msg::Label1)), "Папка: " + target_);

  // Installing again writes no record and shows no box; the files come back whole.
  DeleteFileW(win::Wide(target_ + "\\text1.gif").c_str());
  Outcome again = Press(msg_, kMsgRpt, true);
  EXPECT_TRUE(again.messages.empty()) << again.messages.front();
  EXPECT_EQ(again.statuses.back(), kFinished);
  ASSERT_TRUE(ReadInstallRecord(path, date));
  EXPECT_EQ(path, target_);
  EXPECT_TRUE(install::FileExists(target_ + "\\text1.gif"));
  EXPECT_FALSE(install::FileExists(target_ + "\\ARXIV.EXE"));

  // Removal with a file of the user's own: it and the folder stay, the record goes.
  Outcome removal = Press(msg_, kMsgDel2, false);
  EXPECT_EQ(removal.messages,
            (std::vector<std::string>{
                "Удаление неполное: возможно, у Вас нет прав администратора\r\nили в папке остались Ваши файлы",
                "Программа удалена из реестра.\r\nУдалите ярлык"}));
  EXPECT_FALSE(removal.welcomeUsableBehindABox);
  EXPECT_TRUE(IsWindowEnabled(welcome_) && IsWindowEnabled(msg_));  // and all usable again after
  EXPECT_EQ(SortedFiles(target_), std::vector<std::string>{"Test1_.txt"});
  EXPECT_EQ(MemoLines(memo), std::vector<std::string>{"Test1_.txt"});
  EXPECT_FALSE(ReadInstallRecord(path, date));
}

TEST_F(Road, CleanRemovalLeavesTheVendorKeyAndTheShortcut) {
  ToReadyPage(name_);
  ASSERT_EQ(Press(ready_, ready::btnInstall, true).statuses.back(), kFinished);
  // Back twice to the welcome page: "Далее ->" now finds the record.
  Go(ready_, ready::btnBack2, folder_);
  Go(folder_, folder::btnBack, welcome_);
  Go(welcome_, welcome::btnStep1, msg_, false);
  Outcome removal = Press(msg_, kMsgDel2, false);
  EXPECT_EQ(removal.messages, std::vector<std::string>{"Программа удалена из реестра.\r\nУдалите ярлык"});
  EXPECT_FALSE(install::FolderExists(target_));
  HKEY vendor = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zembrook", 0, KEY_READ | KEY_WOW64_32KEY, &vendor), 0);
  if (vendor) RegCloseKey(vendor);
  EXPECT_TRUE(install::FileExists(link_));
}

TEST_F(Road, AReadOnlyProgramFileGivesNotDelete) {
  ToReadyPage(name_);
  ASSERT_EQ(Press(ready_, ready::btnInstall, true).statuses.back(), kFinished);
  SetFileAttributesW(win::Wide(target_ + "\\QuorHLP.htm").c_str(), FILE_ATTRIBUTE_READONLY);
  Outcome again = Press(ready_, ready::btnInstall, true);
  EXPECT_EQ(again.messages, std::vector<std::string>{"Not delete"});
  EXPECT_EQ(again.statuses.back(), kFinished);  // the payload still puts its own file in place
}

TEST_F(Road, AFolderThatCannotBeMadeStopsTheInstallation) {
  ToReadyPage(name_ + "\\" + "x");  // below a file: made impossible first
  ASSERT_TRUE(install::MakeFolders("C:\\Program Files"));
  std::ofstream(win::Wide(target_).c_str()) << "a file where the folder would go";
  Outcome install = Press(ready_, ready::btnInstall, true);
  EXPECT_EQ(install.messages, std::vector<std::string>{"Не удалось создать папку:\r\n" + target_ + "\\x"});
  EXPECT_EQ(install.statuses.back(), kNotInstalled);
  std::string path, date;
  EXPECT_FALSE(ReadInstallRecord(path, date));
  EXPECT_FALSE(install::FileExists(link_));
  DeleteFileW(win::Wide(target_).c_str());
}

// Run against a build whose payload unpacks nothing and fails.
TEST_F(Road, AFailingPayloadIsNeverReportedAsFinished) {
  ToReadyPage(name_);
  Outcome install = Press(ready_, ready::btnInstall, true);
  EXPECT_EQ(install.messages, std::vector<std::string>{"Распаковка файлов программы не удалась (код 7)."});
  ASSERT_FALSE(install.statuses.empty());
  EXPECT_EQ(install.statuses.back(), kNotInstalled);
  EXPECT_EQ(std::count(install.statuses.begin(), install.statuses.end(), kFinished), 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    fprintf(stderr, "usage: installer_pages_test TAMBERLY.EXE\n");
    return 2;
  }
  gExe = uidriver::WindowsPath(argv[1]);
  CoInitialize(nullptr);
  int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
