// The screen's resolution from a test's side: the system DPI that programs started afterwards
// read, a window told that it has moved to a monitor of another DPI, and what its controls show
// of their places and fonts, read from outside.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace uidriver {

// The system's resolution, as the display settings set it: every program started after reads
// it. What the prefix had comes back when this goes, whatever the test found.
class SystemDpi {
 public:
  SystemDpi();
  SystemDpi(const SystemDpi&) = delete;
  SystemDpi& operator=(const SystemDpi&) = delete;
  ~SystemDpi();
  bool Set(DWORD dpi);

 private:
  std::vector<std::optional<DWORD>> previous_;
};

// WM_DPICHANGED as the system sends it when a window has moved to a monitor of this DPI, with
// the rectangle it suggests (kept in the window's own process for the call).
void SendDpiChanged(HWND window, int dpi, const RECT& suggested);

// Each child control of a window by its id, described by what depends on its place and its font:
// class, rectangle in the window's client area, and where it has one, the size its text asks
// for (buttons; the height only for boxes to tick), the width of its text but the last character
// (edits) and its line height (lists).
std::map<int, std::string> LookOfControls(HWND window);

}  // namespace uidriver
