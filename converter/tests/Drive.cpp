// Runs Quorlane.exe from outside for the scripts that need its real window:
//   quorlane_drive show EXE                 prints the window's rectangle "x y width height" on the
//                                           screen, a point of the form's background within it and
//                                           its colour "px py RRGGBB", then closes the program
//                                           after a line on stdin
//   quorlane_drive convert EXE N SOURCE TARGET
//                                           converts through both dialogs and prints the seconds
//                                           from accepting the save dialog to the window's idle
#include "converter/tests/ConverterRoad.h"
#include "tests/driver/Driver.h"
#include "win32/Text.h"

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

using namespace uidriver;

int Fail(const std::string& what) {
  std::fprintf(stderr, "quorlane_drive: %s\n", what.c_str());
  return 1;
}

bool Close(ConverterWindow& window) {
  PostMessageW(window.Main(), WM_CLOSE, 0, 0);
  return window.Process().WaitExit(30000);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (!((command == L"show" && argc == 3) || (command == L"convert" && argc == 6)))
    return Fail("usage: show EXE | convert EXE N SOURCE TARGET");
  ConverterWindow window(WindowsPath(win::Utf8(argv[2])));
  if (!window.Up()) return Fail("the window or its help hint did not appear");
  HWND main = window.Main();

  if (command == L"show") {
    RECT r;
    GetWindowRect(main, &r);
    POINT client{0, 0};
    ClientToScreen(main, &client);
    // A point of the form's own background, right of the N box and above the buttons (client
    // 381, 35 at 96 DPI), and the colour that it must show.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    std::printf("%ld %ld %ld %ld %ld %ld %02X%02X%02X\n", r.left, r.top, r.right - r.left, r.bottom - r.top,
                client.x - r.left + MulDiv(381, dpi, 96), client.y - r.top + MulDiv(35, dpi, 96),
                GetRValue(face), GetGValue(face), GetBValue(face));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return Close(window) ? 0 : Fail("the program did not end");
  }

  const RoadEnd end = window.Convert(
      {std::wstring(argv[3]), WindowsPath(win::Utf8(argv[4])), WindowsPath(win::Utf8(argv[5]))}, 600000);
  if (!end.stuck.empty()) return Fail(end.stuck);
  if (!end.converted) return Fail("the conversion failed: " + win::Utf8(end.message));
  std::printf("%.3f\n", end.secondsFromSave);
  return Close(window) ? 0 : Fail("the program did not end");
}
