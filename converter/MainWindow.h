// The converter's one window: N in the box, a source and an output chosen in two dialogs, the
// record file written while the bar moves.
#pragma once

#include "App.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Form.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>

class MainWindow : public win::Form {
 public:
  // Throws std::runtime_error when the window cannot be made.
  explicit MainWindow(win::Application& application);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // Whenever the window becomes active again, whatever the last road left in the status line.
  void ShowHelpHint();
  void ShowStatus(const std::string& text);
  // The convert button: a source from the open dialog, then the road from it.
  void ChooseAndConvert();
  // Files dropped on the window, each taken as if chosen in the open dialog, one after another.
  void ConvertDroppedFiles(HDROP drop);
  // F1: the help page beside the program, in the default browser.
  void OpenHelpPage();
  int32_t ReadRecordLength();
  // The road from a chosen source to its records: the status, the UTF-8 question, the save
  // dialog and the conversion, for records of length n.
  void ConvertFrom(const std::string& sourcePath, int32_t n);
  bool AskToRecode(const std::string& sourceName) const;
  // Writes the record file; errors of either file leave it with their text. fromUtf8: the source
  // is recoded from UTF-8 to the player's code page on the way.
  void ConvertToRecords(const std::string& sourcePath, const std::string& targetPath, int32_t n, bool fromUtf8);

  const std::string programFolder_;  // both dialogs open here, and the help page lives here
  win::Edit lengthBox_;              // N
  win::Button convertButton_;
  win::ProgressBar progress_;        // in the convert button's place while a conversion runs
  win::StatusBar status_;
  win::FileDialog openDialog_;       // keeps the last source chosen for the next time
  win::FileDialog saveDialog_;
  bool busy_ = false;  // a dialog or a conversion of ours is under way
};
