// Thin owners of a form's controls: what the programs do with them, in the programs' own terms.
// The form creates the windows; these only wrap them.
#pragma once

#include "win32/Handles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win {

class Control {
 public:
  Control() = default;
  explicit Control(HWND handle) : handle_(handle) {}
  HWND Handle() const { return handle_; }
  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  std::string Text() const;
  void SetText(std::string_view text);

 private:
  HWND handle_ = nullptr;
};

class Label : public Control {
 public:
  using Control::Control;
  // An auto-sized label (style AutoSize) takes the size of its new text.
  void SetText(std::string_view text);
  void FitToText();
  // The width of a text in the label's font, in pixels.
  int TextWidth(std::string_view text) const;
};

using Edit = Control;
using Button = Control;

class CheckBox : public Control {
 public:
  using Control::Control;
  bool Checked() const;
  void SetChecked(bool checked);
};

class ProgressBar : public Control {
 public:
  using Control::Control;
  void SetMax(int32_t max);  // the minimum stays 0
  void SetPosition(int32_t position);
};

// A status bar in simple mode: one text across its width.
class StatusBar : public Control {
 public:
  using Control::Control;
  StatusBar(StatusBar&&) = default;
  StatusBar& operator=(StatusBar&&) = default;
  ~StatusBar();  // the bar lets go of its font before the font is deleted
  void SetSimpleText(std::string_view text);
  // The system's message-font face at this size, for the bar's window at this DPI; the bar
  // keeps the font.
  void SetFontSize(int points, int dpi);
  // The size set last, made again for the window's new DPI; nothing when none was set.
  void FollowDpi(int dpi);

 private:
  Gdi font_;
  int points_ = 0;
  int dpi_ = 0;  // of font_
};

// Read-only lines.
class Memo : public Control {
 public:
  using Control::Control;
  void SetLines(const std::vector<std::string>& lines);
  std::vector<std::string> Lines() const;
};

// A drop-down list; lines count from 0, and -1 is none.
class DropDown : public Control {
 public:
  using Control::Control;
  void SetItems(const std::vector<std::string>& lines);
  int Selected() const;
  void Select(int line);
};

// A list whose lines may be indented; lines count from 0, and -1 is none.
class ListBox : public Control {
 public:
  struct Line {
    std::string text;
    int indent = 0;  // pixels at 96 DPI
  };
  using Control::Control;
  void SetLines(const std::vector<Line>& lines);
  int Selected() const;
  void Select(int line);
};

}  // namespace win
