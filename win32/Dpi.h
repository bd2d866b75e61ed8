// The resolution a window is drawn at. A per-monitor aware program meets each monitor's own DPI
// (Windows 8.1 and later); older systems have one DPI for the whole screen, read at logon. The
// functions that tell a monitor's or a window's DPI are looked up when the program runs, so that
// the programs still start on Windows 7, where they fall back to the screen's one DPI.
#pragma once

#include <windows.h>

namespace win {

// The screen's one DPI, as the system DPI awareness sees it.
int ScreenDpi();
// The DPI of a monitor (its effective DPI), or the screen's before Windows 8.1.
int MonitorDpi(HMONITOR monitor);
// The DPI that a window is drawn at now, or the screen's before Windows 8.1.
int WindowDpi(HWND window);
// The outer rectangle of a window whose client area is rect, with the frame at this DPI (the
// frame at the screen's DPI before Windows 10 1607).
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);
// The system's message font for a window at this DPI.
LOGFONTW MessageFontForDpi(int dpi);
// Asks the system to scale the caption and frame of a top-level window being made (call it at
// WM_NCCREATE). Only the first per-monitor awareness of Windows 10 1607 needs it: the second
// scales them itself, and older systems leave them at the screen's DPI whatever is asked.
void ScaleNonClientArea(HWND window);

}  // namespace win
