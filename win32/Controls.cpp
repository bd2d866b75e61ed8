#include "Controls.h"

#include "Font.h"
#include "Text.h"

#include <commctrl.h>

namespace win {

bool Control::Visible() const { return IsWindowVisible(handle_) != FALSE; }

void Control::SetVisible(bool visible) { ShowWindow(handle_, visible ? SW_SHOW : SW_HIDE); }

std::string Control::Text() const {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(handle_)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(handle_, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

void Control::SetText(std::string_view text) { SetWindowTextW(handle_, Wide(text).c_str()); }

void ProgressBar::SetMax(int32_t max) { SendMessageW(Handle(), PBM_SETRANGE32, 0, max); }

void ProgressBar::SetPosition(int32_t position) { SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0); }

void StatusBar::SetSimpleText(std::string_view text) {
  std::wstring wide = Wide(text);
  SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(wide.c_str()));
}

void StatusBar::SetFontSize(int points) {
  if (points == points_ && font_) return;
  Gdi font = MakeFontOfPoints(points, ScreenDpi());
  if (!font) return;
  SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
  font_ = std::move(font);
  points_ = points;
}

}  // namespace win
