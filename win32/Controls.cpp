#include "win32/Controls.h"

#include "win32/Font.h"
#include "win32/Text.h"

#include <commctrl.h>

namespace win {

bool Control::Visible() const { return IsWindowVisible(handle_) != FALSE; }

void Control::SetVisible(bool visible) { ShowWindow(handle_, visible ? SW_SHOW : SW_HIDE); }

bool Control::Enabled() const { return IsWindowEnabled(handle_) != FALSE; }

void Control::SetEnabled(bool enabled) { EnableWindow(handle_, enabled ? TRUE : FALSE); }

std::string Control::Text() const {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(handle_)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(handle_, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

void Control::SetText(std::string_view text) { SetWindowTextW(handle_, Wide(text).c_str()); }

bool CheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Label::SetText(std::string_view text) {
  Control::SetText(text);
  FitToText();
}

int Label::TextWidth(std::string_view text) const {
  const std::wstring wide = Wide(text);
  WindowDc dc(Handle());
  if (!dc) return 0;
  SelectedObject font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &size);
  return size.cx;
}

void Label::FitToText() {
  if ((GetWindowLongW(Handle(), GWL_STYLE) & SS_TYPEMASK) != SS_LEFTNOWORDWRAP) return;
  const std::wstring text = Wide(Text());
  RECT rect{0, 0, 0, 0};
  {
    WindowDc dc(Handle());
    if (!dc) return;
    SelectedObject font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    // An empty label keeps the height of one line.
    DrawTextW(dc.Get(), text.empty() ? L" " : text.c_str(), -1, &rect, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  }
  SetWindowPos(Handle(), nullptr, 0, 0, text.empty() ? 0 : rect.right, rect.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(GetParent(Handle()), nullptr, TRUE);  // what the former, wider text covered
}

void Memo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  SetText(text);
}

std::vector<std::string> Memo::Lines() const {
  std::vector<std::string> lines;
  const std::string text = Text();
  if (text.empty()) return lines;
  for (size_t at = 0;;) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return lines;
    at = end + 2;
  }
}

void DropDown::SetItems(const std::vector<std::string>& lines) {
  SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
  for (const std::string& line : lines)
    SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(line).c_str()));
}

int DropDown::Selected() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }

void DropDown::Select(int line) { SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(line), 0); }

void ListBox::SetLines(const std::vector<Line>& lines) {
  SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
  SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
  for (const Line& line : lines) {
    LRESULT at = SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(line.text).c_str()));
    if (at >= 0) SendMessageW(Handle(), LB_SETITEMDATA, static_cast<WPARAM>(at), line.indent);
  }
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

int ListBox::Selected() const { return static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0)); }

void ListBox::Select(int line) { SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(line), 0); }

void ProgressBar::SetMax(int32_t max) { SendMessageW(Handle(), PBM_SETRANGE32, 0, max); }

void ProgressBar::SetPosition(int32_t position) { SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0); }

void StatusBar::SetSimpleText(std::string_view text) {
  std::wstring wide = Wide(text);
  SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(wide.c_str()));
}

StatusBar::~StatusBar() {
  if (font_ && IsWindow(Handle())) SendMessageW(Handle(), WM_SETFONT, 0, FALSE);
}

void StatusBar::SetFontSize(int points, int dpi) {
  if (points == points_ && dpi == dpi_ && font_) return;
  Gdi font = MakeFontOfPoints(points, dpi);
  if (!font) return;
  SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
  font_ = std::move(font);
  points_ = points;
  dpi_ = dpi;
}

void StatusBar::FollowDpi(int dpi) {
  if (font_) SetFontSize(points_, dpi);
}

}  // namespace win
