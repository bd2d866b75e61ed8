// The application object: the message loop, pending messages, the request to end, and the one
// place where an error that ended an event handler is shown to the user.
#pragma once

#include "win32/LayerTexts.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace win {

class Application {
 public:
  // texts: what the layer says to the user, in the program's words.
  explicit Application(const LayerTexts& texts);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  // The caption of message boxes, and of the taskbar button when there is a taskbar window.
  const std::string& Title() const { return title_; }
  const LayerTexts& Texts() const { return texts_; }
  void SetTitle(std::string title);

  // A program of several top-level windows that shows one taskbar button for all of them: forms
  // made after this call are owned by a window of the application that has no size, carries the
  // button with Title() and the program's icon, and minimises and restores them together.
  // Throws std::runtime_error when the window cannot be made.
  void MakeTaskbarWindow();
  HWND TaskbarWindow() const { return taskbarWindow_; }
  const std::string& HelpFile() const { return helpFile_; }
  void SetHelpFile(std::string file) { helpFile_ = std::move(file); }
  HWND MainWindow() const { return mainWindow_; }
  // The full path of the running program.
  static std::string ExeName();

  // Shows the main window and dispatches messages until Terminate (or WM_QUIT); the flag is
  // looked at only between messages, so a handler that is running always finishes first.
  int Run(HWND mainWindow);
  // Dispatches every message already waiting, then returns.
  void ProcessMessages();
  // The flag ends the loop after the running handler; the posted quit wakes a loop that waits.
  void Terminate() {
    terminated_ = true;
    PostQuitMessage(0);
  }
  bool Terminated() const { return terminated_; }

  // The default error report: the error's text in a modal box.
  void ShowError(std::string_view text) const;
  // Called inside a catch block: reports the exception being handled.
  void ShowCurrentException() const noexcept;

 private:
  static LRESULT CALLBACK TaskbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT TaskbarMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  LayerTexts texts_;
  std::string title_;
  HWND taskbarWindow_ = nullptr;
  HWND minimisedFrom_ = nullptr;  // the window that was in front when all went to the taskbar
  std::string helpFile_;
  HWND mainWindow_ = nullptr;
  bool terminated_ = false;
};

}  // namespace win
