// The four pages at other screen resolutions: opened inside the work area at any DPI, and laid
// out again when the system says that a page has moved to a monitor of another DPI.
#include "installer/tests/PagesFixture.h"
#include "tests/driver/ScreenDpi.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace pages_test {
namespace {

struct Designed {  // a page's client area at 96 DPI
  int width, height;
};
const Designed kWelcome{469, 171}, kFolder{531, 278}, kReady{530, 147}, kInstalled{427, 143};

RECT WorkArea() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

// Each page opens centred on the work area where it fits, and otherwise at the work area's left
// or top edge, its caption on the screen. On the tests' 1024 x 768 screen every page fits at 96
// and 144 DPI (the widest, the folder page, is 531 x 3 / 2 = 797 pixels across); at 288 DPI
// none fits across (the narrowest is 427 x 3 = 1281), and only the folder page (278 x 3 = 834)
// is taller than the screen.
TEST_F(Installer, EveryPageOpensInsideTheWorkAreaAtEveryDpi) {
  const RECT work = WorkArea();
  ASSERT_EQ(work.right - work.left, 1024) << "the tests' screen is 1024 x 768";
  struct Fit {
    int dpi;
    bool across[4], down[4];  // welcome, folder, ready, installed
  };
  const Fit fits[] = {
      {96, {true, true, true, true}, {true, true, true, true}},
      {144, {true, true, true, true}, {true, true, true, true}},
      {288, {false, false, false, false}, {true, false, true, true}},
  };
  uidriver::SystemDpi system;
  for (const Fit& fit : fits) {
    SCOPED_TRACE(fit.dpi);
    ASSERT_TRUE(system.Set(static_cast<DWORD>(fit.dpi)));
    uidriver::Click(Item(welcome_, welcome_page::kExitButton));
    ASSERT_TRUE(Ended());
    Start(start_);
    const struct {
      HWND page;
      Designed designed;
    } pages[] = {{welcome_, kWelcome}, {folder_, kFolder}, {ready_, kReady}, {installed_, kInstalled}};
    for (size_t i = 0; i < std::size(pages); ++i) {
      SCOPED_TRACE(Text(pages[i].page));
      RECT outer{};
      GetWindowRect(pages[i].page, &outer);
      const SIZE client = ClientSize(pages[i].page);
      // The system lets no window grow much beyond the screen: the client area is checked where
      // the page fits.
      if (fit.across[i]) {
        EXPECT_EQ(client.cx, MulDiv(pages[i].designed.width, fit.dpi, 96)) << "the page is not at this DPI";
        EXPECT_NEAR((outer.left + outer.right) / 2, (work.left + work.right) / 2, 1);
        EXPECT_LE(outer.right, work.right);
      } else {
        EXPECT_EQ(outer.left, work.left);
      }
      if (fit.down[i]) {
        EXPECT_EQ(client.cy, MulDiv(pages[i].designed.height, fit.dpi, 96)) << "the page is not at this DPI";
        EXPECT_NEAR((outer.top + outer.bottom) / 2, (work.top + work.bottom) / 2, 1);
        EXPECT_LE(outer.bottom, work.bottom);
      } else {
        EXPECT_EQ(outer.top, work.top);
      }
      EXPECT_GE(outer.left, work.left);
      EXPECT_GE(outer.top, work.top);
    }
  }
}

// Told that it has moved to a monitor of 144 DPI, each page of an installer started at 96 takes
// the rectangle that the system suggests and lays itself out as a page started at 144 does: its
// client area, every control's place and what its font makes of its text. The buttons, boxes and
// lists with a fixed place are checked against the design as well.
TEST_F(Installer, MovedToAMonitorOfAnotherDpiEveryPageIsAsIfStartedThere) {
  struct Place {
    int id;
    int left, top, width, height;
  };
  struct Page {
    HWND window;
    Designed designed;
    std::vector<Place> places;
  };
  const std::vector<Page> pages = {
      {welcome_,
       kWelcome,
       {{welcome_page::kNextButton, 320, 134, 145, 31}, {welcome_page::kExitButton, 8, 134, 305, 31}}},
      {folder_,
       kFolder,
       {{folder_page::kFolderName, 160, 184, 369, 26},
        {folder_page::kFolders, 120, 72, 409, 84},
        {folder_page::kBackButton, 8, 216, 121, 31},
        {folder_page::kExitButton, 136, 216, 257, 31},
        {folder_page::kNextButton, 400, 216, 129, 31}}},
      {ready_,
       kReady,
       {{ready_page::kTarget, 120, 30, 409, 51},
        {ready_page::kBackButton, 118, 89, 91, 31},
        {ready_page::kExitButton, 216, 89, 177, 31},
        {ready_page::kInstallButton, 400, 89, 127, 31}}},
      {installed_,
       kInstalled,
       {{installed_page::kFiles, 8, 24, 233, 113},
        {installed_page::kReinstallButton, 248, 24, 177, 34},
        {installed_page::kRemoveButton, 248, 62, 177, 36},
        {installed_page::kExitButton, 248, 102, 177, 35}}},
  };
  const auto scaled = [](int pixels) { return MulDiv(pixels, 144, 96); };
  ASSERT_EQ(ClientSize(welcome_).cx, kWelcome.width) << "the tests' screen is at 96 DPI";
  // A line in the list of installed files, so that its font shows in its width.
  const auto fillList = [this] { uidriver::SetText(Item(installed_, installed_page::kFiles), L"Quorlane.exe"); };
  fillList();

  std::vector<std::map<int, std::string>> at96, moved;
  for (size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    SCOPED_TRACE(Text(page.window));
    at96.push_back(uidriver::LookOfControls(page.window));
    RECT suggested{0, 0, scaled(page.designed.width), scaled(page.designed.height)};
    AdjustWindowRectEx(&suggested, static_cast<DWORD>(GetWindowLongPtrW(page.window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(page.window, GWL_EXSTYLE)));
    const int at = 10 + 30 * static_cast<int>(i);  // away from where the page is
    OffsetRect(&suggested, at - suggested.left, at - suggested.top);
    uidriver::SendDpiChanged(page.window, 144, suggested);
    RECT outer{};
    GetWindowRect(page.window, &outer);
    EXPECT_EQ(outer.left, suggested.left);
    EXPECT_EQ(outer.top, suggested.top);
    EXPECT_EQ(outer.right, suggested.right);
    EXPECT_EQ(outer.bottom, suggested.bottom);
    const SIZE client = ClientSize(page.window);
    EXPECT_EQ(client.cx, scaled(page.designed.width));
    EXPECT_EQ(client.cy, scaled(page.designed.height));
    for (const Place& place : page.places) {
      SCOPED_TRACE(place.id);
      const RECT r = uidriver::RectInParent(Item(page.window, place.id));
      EXPECT_EQ(r.left, scaled(place.left));
      EXPECT_EQ(r.top, scaled(place.top));
      EXPECT_EQ(r.right - r.left, scaled(place.width));
      EXPECT_EQ(r.bottom - r.top, scaled(place.height));
    }
    moved.push_back(uidriver::LookOfControls(page.window));
  }
  uidriver::Click(Item(welcome_, welcome_page::kExitButton));
  ASSERT_TRUE(Ended());

  uidriver::SystemDpi system;
  ASSERT_TRUE(system.Set(144));
  Start(start_);
  fillList();
  const HWND startedAt144[] = {welcome_, folder_, ready_, installed_};
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(Text(startedAt144[i]));
    const std::map<int, std::string> looks = uidriver::LookOfControls(startedAt144[i]);
    EXPECT_NE(looks, at96[i]) << "the controls look the same at both DPIs";
    if (startedAt144[i] == installed_)
      EXPECT_NE(looks.at(installed_page::kFiles).find(" wide"), std::string::npos) << "the list's text width is read";
    EXPECT_EQ(moved[i], looks);
  }
}

}  // namespace
}  // namespace pages_test
