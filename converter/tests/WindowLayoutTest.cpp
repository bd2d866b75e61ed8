// The window as it comes up: its place, its controls' places, texts and tab order, the keys it
// answers, the help page behind F1, and its size and place at other screen resolutions.
#include "converter/tests/WindowFixture.h"

#include "tests/driver/ScreenDpi.h"
#include "tests/driver/Screenshot.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace window_test {
namespace {

using namespace uidriver;
using WindowLayout = WindowFixture;

// The client area's height: the window's rows, the three boxes' among them, and the status bar.
constexpr int kClientHeight = 172;

// Every control where the design puts it at this DPI, of its kind, with its text and shown or not.
void ExpectDesignedPlaces(const ConverterWindow& window, int dpi) {
  auto scaled = [&](int pixels) { return static_cast<LONG>(MulDiv(pixels, dpi, 96)); };
  struct Place {
    int id;
    const char* name;
    const wchar_t* windowClass;
    int left, top, width, height;
    const wchar_t* text;
    bool visible;
  };
  const Place places[] = {
      {main_window::kLengthCaption, "length caption", L"Static", 8, 8, 306, 20,
       L"Сколько символов в строке плейера  - > ", true},
      {main_window::kLengthBox, "length box", L"Edit", 304, 5, 73, 26, L"26", true},
      {main_window::kWrapWords, "wrap box", L"Button", 8, 38, 257, 20, kWrapWords, true},
      {main_window::kHyphenate, "hyphenation box", L"Button", 24, 62, 241, 20, kHyphenate, true},
      {main_window::kJoinLines, "joining box", L"Button", 8, 86, 257, 20, kJoinLines, true},
      {main_window::kConvertButton, "convert button", L"Button", 8, 114, 257, 25, L"Выбрать файл и преобразовать ", true},
      {main_window::kExitButton, "exit button", L"Button", 272, 114, 105, 25, L"Выход", true},
      {main_window::kProgress, "progress bar", L"msctls_progress32", 8, 114, 257, 25, L"", false},
      {main_window::kStatus, "status bar", L"msctls_statusbar32", 0, 146, 384, 26, nullptr, true},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    HWND control = window.Control(p.id);
    ASSERT_TRUE(control);
    wchar_t kind[64] = {};
    GetClassNameW(control, kind, 64);
    EXPECT_STREQ(kind, p.windowClass);
    RECT r = RectInParent(control);
    EXPECT_EQ(r.left, scaled(p.left));
    EXPECT_EQ(r.top, scaled(p.top));
    EXPECT_EQ(r.right - r.left, scaled(p.width));
    EXPECT_EQ(r.bottom - r.top, scaled(p.height));
    if (p.text) {
      EXPECT_EQ(Text(control), p.text);
    }
    EXPECT_EQ(IsWindowVisible(control) != FALSE, p.visible);
  }
  // The wrap box is a box to tick, not a button to press, and it is clear at the first start:
  // the records are then the lines as they are.
  HWND wrap = window.Control(main_window::kWrapWords);
  EXPECT_EQ(GetWindowLongPtrW(wrap, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_FALSE(window.WrapWords());
  // So is the hyphenation box, clear too, and greyed while the wrap box is clear.
  HWND hyphenate = window.Control(main_window::kHyphenate);
  EXPECT_EQ(GetWindowLongPtrW(hyphenate, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_FALSE(window.Hyphenate());
  EXPECT_FALSE(IsWindowEnabled(hyphenate));
  // So is the joining box: the lines are then the text's own.
  EXPECT_EQ(GetWindowLongPtrW(window.Control(main_window::kJoinLines), GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_FALSE(window.JoinLines());
}

TEST_F(WindowLayout, WindowIsLaidOutAsDesigned) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  auto scaled = [&](int pixels) { return static_cast<LONG>(MulDiv(pixels, dpi, 96)); };

  EXPECT_EQ(Text(main_), kCaption);
  RECT window, client;
  GetWindowRect(main_, &window);
  GetClientRect(main_, &client);
  EXPECT_EQ(window.left, 582);
  EXPECT_EQ(window.top, 187);
  EXPECT_EQ(client.right, scaled(384));
  EXPECT_EQ(client.bottom, scaled(kClientHeight));
  ExpectDesignedPlaces(Window(), dpi);

  // The tab order, and the focus in the N box.
  std::vector<HWND> tabStops;
  for (HWND child = GetWindow(main_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) tabStops.push_back(child);
  EXPECT_EQ(tabStops, (std::vector<HWND>{lengthBox_, wrapBox_, window_->Control(main_window::kHyphenate), joinBox_,
                                         convertButton_, exitButton_}));
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &gui));
  EXPECT_EQ(gui.hwndFocus, lengthBox_);

  // Neither Enter nor Esc does anything of its own, in the N box or on either box: no dialog
  // opens, the box stays clear and the window stays.
  for (HWND control : {lengthBox_, wrapBox_, joinBox_})
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
      PostMessageW(control, WM_KEYDOWN, key, 1);
      PostMessageW(control, WM_KEYUP, key, 0xC0000001);
    }
  Settle();
  EXPECT_FALSE(Window().WrapWords());
  EXPECT_FALSE(Window().JoinLines());
  EXPECT_EQ(Window().Process().ExitCode(), static_cast<DWORD>(STILL_ACTIVE));
}

TEST_F(WindowLayout, ComingBackToTheWindowRestoresTheHelpHint) {
  const fs::path source = texts_ / L"Мой текст.txt";
  WriteBytes(source, "ab\r\ncd\r\n");
  const RoadEnd end = Window().Convert({std::nullopt, source.wstring()});
  ASSERT_TRUE(end.converted) << end.stuck;
  ASSERT_EQ(Status(), L" Сохраняю файл: Мой текст_.txt");

  HWND other = CreateWindowExW(0, L"STATIC", L"другое окно", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(other);
  SetForegroundWindow(other);
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == other; }));
  Window().Drain();  // whatever leaving the window brings has been handled
  EXPECT_EQ(Status(), L" Сохраняю файл: Мой текст_.txt") << "leaving the window changes nothing";
  SetForegroundWindow(main_);
  EXPECT_TRUE(WaitUntil([&] { return Status() == kHelpHint; })) << win::Utf8(Status());
  DestroyWindow(other);
}

// Makes a command the program that opens .htm pages, for as long as it lives.
class PageOpener {
 public:
  explicit PageOpener(const std::wstring& command) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L".htm", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      wchar_t kind[256] = {};
      DWORD size = sizeof kind - sizeof(wchar_t);
      if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(kind), &size) == ERROR_SUCCESS)
        previous_ = kind;
      RegCloseKey(key);
    }
    Set(L".htm", kTestKind);
    Set(std::wstring(kTestKind) + L"\\shell\\open\\command", command);
  }
  PageOpener(const PageOpener&) = delete;
  PageOpener& operator=(const PageOpener&) = delete;
  ~PageOpener() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kTestKind);
    if (previous_.empty())
      RegDeleteTreeW(HKEY_CLASSES_ROOT, L".htm");
    else
      Set(L".htm", previous_);
  }

 private:
  static constexpr const wchar_t* kTestKind = L"QuorlaneTestPage";
  static void Set(const std::wstring& key, const std::wstring& value) {
    EXPECT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  std::wstring previous_;
};

// F1 opens the help page beside the program with the program that opens .htm pages; here that
// program is a command that notes what it was given.
TEST_F(WindowLayout, F1OpensTheHelpPageOrNamesTheMissingOne) {
  const fs::path page = folder_ / L"QuorHLP.htm";
  PressKey(main_, VK_F1);
  EXPECT_EQ(CloseMessageBox(), L"Нет файла справки \"" + page.wstring() + L"\"");

  WriteBytes(page, "<html><body>help</body></html>");
  const fs::path noted = folder_ / L"открыто.txt";
  const std::wstring command = L"C:\\windows\\system32\\cmd.exe /c echo %1> \"" + noted.wstring() + L"\"";
  PageOpener opener(command);
  PressKey(main_, VK_F1);
  EXPECT_TRUE(WaitUntil([&] { return ReadBytes(noted).find("QuorHLP.htm") != std::string::npos; }, 30000))
      << ReadBytes(noted);
  // The page was opened; a report of a failure would come once the opening has returned.
  Settle();
}

// The designed position 582, 187 holds while the window fits the work area of a 1024 x 768
// screen; at 144 DPI it moves left just enough, and at 288 DPI, wider than the screen, it keeps
// its top-left corner on the screen. At 96 and 144 DPI every control keeps its designed place.
TEST(WindowScreen, TheWindowFitsTheWorkAreaAtEveryDpi) {
  ForgetSettings();  // the window as at its first start
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{582, 187}, MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT work = monitor.rcWork;
  ASSERT_EQ(monitor.rcMonitor.right - monitor.rcMonitor.left, 1024) << "the tests' screen is 1024 x 768";
  struct Dpi {
    DWORD dpi;
    bool moves;
  };
  uidriver::SystemDpi system;
  for (const Dpi& d : {Dpi{96, false}, Dpi{144, true}, Dpi{288, true}}) {
    SCOPED_TRACE(d.dpi);
    ASSERT_TRUE(system.Set(d.dpi));
    ConverterWindow program(QuorlaneExe(), fs::temp_directory_path().wstring());
    ASSERT_TRUE(program.Up()) << "the window did not appear";
    HWND main = program.Main();
    RECT window, client;
    GetWindowRect(main, &window);
    GetClientRect(main, &client);
    const LONG width = window.right - window.left, height = window.bottom - window.top;
    // The system lets no window grow beyond the screen: at 288 DPI it is as wide as that allows.
    if (d.dpi <= 144) {
      EXPECT_EQ(client.right, MulDiv(384, static_cast<int>(d.dpi), 96)) << "the window is not at this DPI";
      EXPECT_EQ(client.bottom, MulDiv(kClientHeight, static_cast<int>(d.dpi), 96));
      ExpectDesignedPlaces(program, static_cast<int>(d.dpi));
    } else {
      EXPECT_GE(width, monitor.rcMonitor.right - monitor.rcMonitor.left) << "the window is not at this DPI";
    }
    const LONG left = std::max(std::min<LONG>(582, work.right - width), work.left);
    const LONG top = std::max(std::min<LONG>(187, work.bottom - height), work.top);
    EXPECT_EQ(window.left, left);
    EXPECT_EQ(window.top, top);
    EXPECT_EQ(window.left != 582 || window.top != 187, d.moves);
    EXPECT_GE(window.left, work.left);
    EXPECT_GE(window.top, work.top);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Process().WaitExit(30000));
  }
}

// What the screen shows of the length caption and of the status line's text (its left two
// thirds: the size grip at its right end is drawn at the DPI that the system chooses), once the
// window has painted them and shows them the same twice over.
std::vector<BYTE> CaptionAndStatusPixels(ConverterWindow& window) {
  RECT caption{}, status{};
  GetWindowRect(window.Control(main_window::kLengthCaption), &caption);
  GetWindowRect(window.Control(main_window::kStatus), &status);
  status.right = status.left + (status.right - status.left) * 2 / 3;
  std::vector<BYTE> last;
  for (int i = 0; i < 20; ++i) {
    RedrawWindow(window.Main(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SendMessageTimeoutW(window.Main(), WM_NULL, 0, 0, SMTO_NORMAL, 10000, nullptr);
    std::vector<BYTE> pixels = uidriver::ScreenPixels(caption);
    const std::vector<BYTE> more = uidriver::ScreenPixels(status);
    pixels.insert(pixels.end(), more.begin(), more.end());
    if (pixels == last) break;
    last = std::move(pixels);
    Sleep(100);
  }
  return last;
}

// Moved to a monitor of 144 DPI, the window started at 96 lays itself out as a start at 144 does:
// every control at its designed place and in the same font, and the window where the system
// suggests, its client area the designed one at 144 DPI. The fonts are compared by what they
// make of the texts: the sizes that the buttons' texts ask for, the width of N in its box, and the
// caption and status line as the screen shows them.
TEST(WindowScreen, MovedToAMonitorOfAnotherDpiTheWindowIsAsIfStartedThere) {
  ForgetSettings();
  std::map<int, std::string> startedAt144;
  std::vector<BYTE> shownAt144;
  {
    uidriver::SystemDpi system;
    ASSERT_TRUE(system.Set(144));
    ConverterWindow program(QuorlaneExe(), fs::temp_directory_path().wstring());
    ASSERT_TRUE(program.Up()) << "the window did not appear";
    startedAt144 = uidriver::LookOfControls(program.Main());
    ASSERT_TRUE(WaitUntil([&] { return program.Status() == kHelpHint; }));
    shownAt144 = CaptionAndStatusPixels(program);
    PostMessageW(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Process().WaitExit(30000));
  }
  ConverterWindow program(QuorlaneExe(), fs::temp_directory_path().wstring());
  ASSERT_TRUE(program.Up()) << "the window did not appear";
  HWND main = program.Main();
  RECT client{};
  GetClientRect(main, &client);
  ASSERT_EQ(client.right, 384) << "the tests' screen is at 96 DPI";
  ASSERT_NE(uidriver::LookOfControls(main), startedAt144) << "the controls look the same at both DPIs";
  ASSERT_NE(startedAt144[main_window::kLengthBox].find(" wide"), std::string::npos) << "N's width in its box is read";

  RECT suggested{0, 0, MulDiv(384, 144, 96), MulDiv(kClientHeight, 144, 96)};
  AdjustWindowRectEx(&suggested, static_cast<DWORD>(GetWindowLongPtrW(main, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(main, GWL_EXSTYLE)));
  OffsetRect(&suggested, 10 - suggested.left, 20 - suggested.top);
  uidriver::SendDpiChanged(main, 144, suggested);
  RECT window{};
  GetWindowRect(main, &window);
  EXPECT_EQ(window.left, suggested.left);
  EXPECT_EQ(window.top, suggested.top);
  EXPECT_EQ(window.right, suggested.right);
  EXPECT_EQ(window.bottom, suggested.bottom);
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, MulDiv(384, 144, 96));
  EXPECT_EQ(client.bottom, MulDiv(kClientHeight, 144, 96));
  ExpectDesignedPlaces(program, 144);
  EXPECT_EQ(uidriver::LookOfControls(main), startedAt144);
  ASSERT_TRUE(WaitUntil([&] { return program.Status() == kHelpHint; }));
  EXPECT_TRUE(CaptionAndStatusPixels(program) == shownAt144) << "the caption or the status line is drawn otherwise";
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_TRUE(program.Process().WaitExit(30000));
}

}  // namespace
}  // namespace window_test
