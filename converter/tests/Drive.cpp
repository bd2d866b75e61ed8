// Runs Quorlane.exe from outside for the scripts that need its real window:
//   quorlane_drive show EXE                 prints the window's rectangle "x y width height" on the
//                                           screen, a point of the form's background within it and
//                                           its colour "px py RRGGBB", then closes the program
//                                           after a line on stdin
//   quorlane_drive convert EXE N SOURCE TARGET
//                                           converts through both dialogs and prints the seconds
//                                           from accepting the save dialog to the window's idle
#include "Driver.h"
#include "Text.h"

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

using namespace uidriver;

const wchar_t kCaption[] = L"    Тексты для плейера";
const wchar_t kHint[] = L" Справка - файл QuorHLP.htm";
const wchar_t kSaving[] = L" Сохраняю файл: ";

int Fail(const char* what) {
  std::fprintf(stderr, "quorlane_drive: %s\n", what);
  return 1;
}

bool Close(Program& program, HWND main) {
  PostMessageW(main, WM_CLOSE, 0, 0);
  return program.WaitExit(30000);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (!((command == L"show" && argc == 3) || (command == L"convert" && argc == 6)))
    return Fail("usage: show EXE | convert EXE N SOURCE TARGET");
  Program program(WindowsPath(win::Utf8(argv[2])));
  HWND main = WaitTopWindow(program.Id(), L"TfrmMain1", kCaption, 30000);
  if (!main) return Fail("the window did not appear");
  HWND status = FindChild(main, L"msctls_statusbar32");
  if (!WaitUntil([&] { return StatusText(status) == kHint; })) return Fail("no help hint");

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
    return Close(program, main) ? 0 : Fail("the program did not end");
  }

  HWND button = FindChild(main, L"Button", L"Выбрать файл и преобразовать ");
  HWND bar = FindChild(main, L"msctls_progress32");
  SetText(FindChild(main, L"Edit"), argv[3]);
  Click(button);
  HWND open = WaitFileDialog(program.Id(), L"Выберите текстовый файл для преобразования");
  if (!open) return Fail("no open dialog");
  AcceptFileDialog(open, WindowsPath(win::Utf8(argv[4])));
  HWND save = WaitFileDialog(program.Id(), L"Задайте имя для преобразованного файла ");
  if (!save) return Fail("no save dialog");
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  AcceptFileDialog(save, WindowsPath(win::Utf8(argv[5])));
  bool done = WaitUntil([&] {
    Sync(main);
    return !FindTopWindow(program.Id(), L"#32770") && StatusText(status).rfind(kSaving, 0) == 0 &&
           IsWindowVisible(button) && !IsWindowVisible(bar);
  }, 600000);
  QueryPerformanceCounter(&end);
  if (!done) return Fail("the conversion did not end");
  std::printf("%.3f\n", static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
  return Close(program, main) ? 0 : Fail("the program did not end");
}
