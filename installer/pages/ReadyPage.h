// The ready page: the program folder as composed, and the installation started from here. Its
// status line is where the install and remove procedures report, whichever page started them.
#pragma once

#include "win32/App.h"
#include "win32/Controls.h"
#include "win32/Form.h"

#include <string>

class Wizard;

class ReadyPage : public win::Form {
 public:
  ReadyPage(win::Application& application, Wizard& wizard);

  void ShowProgramFolder(const std::string& folder) { programFolder_.SetText(folder); }
  void SetStatusFontSize(int points) { status_.SetFontSize(points, Dpi()); }
  // Painted at once: a procedure goes on without returning to the message loop.
  void SetStatus(const std::string& text);

 protected:
  void DpiChanged() override { status_.FollowDpi(Dpi()); }

 private:
  Wizard& wizard_;
  win::Label programFolder_;
  win::StatusBar status_;
};
