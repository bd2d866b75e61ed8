// Thin owners of a form's controls: what the programs do with them, in the programs' own terms.
// The form creates the windows; these only wrap them.
#pragma once

#include "Handles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace win {

class Control {
 public:
  Control() = default;
  explicit Control(HWND handle) : handle_(handle) {}
  HWND Handle() const { return handle_; }
  bool Visible() const;
  void SetVisible(bool visible);
  std::string Text() const;
  void SetText(std::string_view text);

 private:
  HWND handle_ = nullptr;
};

using Label = Control;
using Edit = Control;
using Button = Control;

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
  void SetSimpleText(std::string_view text);
  // The system's message-font face at this size; the bar keeps the font.
  void SetFontSize(int points);

 private:
  Gdi font_;
  int points_ = 0;
};

}  // namespace win
