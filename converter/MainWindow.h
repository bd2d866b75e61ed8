// The converter's one window: N in the box, whether lines wrap at words and whether hard-wrapped
// lines are joined, a source and an output chosen in two dialogs, the record file written while
// the bar moves. N and both choices are kept for the user from one run to the next.
#pragma once

#include "text/Encoding.h"
#include "text/Utf8To1251.h"
#include "win32/App.h"
#include "win32/Controls.h"
#include "win32/Dialogs.h"
#include "win32/Form.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace window_conversion {
class Conversion;
}

class MainWindow : public win::Form {
 public:
  // Throws std::runtime_error when the window cannot be made. handedFiles: sources given to the
  // program on its command line, each taken as if dropped on the window once the window is up.
  MainWindow(win::Application& application, std::vector<std::string> handedFiles);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DpiChanged() override { status_.FollowDpi(Dpi()); }

 private:
  // Whenever the window becomes active again, whatever the last road left in the status line.
  void ShowHelpHint();
  void ShowStatus(const std::string& text);
  // The convert button: a source from the open dialog, then the road from it.
  void ChooseAndConvert();
  // Files dropped on the window or handed over on the command line, each taken as if chosen in
  // the open dialog, one after another.
  void ConvertDroppedFiles(HDROP drop);
  void ConvertFiles(const std::vector<std::string>& paths);
  // F1: the help page beside the program, in the default browser.
  void OpenHelpPage();
  // What the window's controls say the records are to be, read once a source has been chosen.
  struct RecordShape {
    int32_t n;
    bool wrapWords;
    bool joinLines;
    bool hyphenate;  // only with wrapWords
  };
  RecordShape ReadRecordShape();
  // The road from a chosen source to its records: the status, the question of a text that is not
  // in 1251, the save dialog and the conversion.
  void ConvertFrom(const std::string& sourcePath, RecordShape shape);
  bool AskToRecode(const std::string& sourceName, codepage::Encoding found) const;
  // At the first character of a recoded text that 1251 lacks: whether to replace it and every
  // later one (yes) or stop with the usual fault (no).
  bool AskToReplace(const codepage::Fault& fault) const;
  // After the save dialog, the bar shown: takes the window's messages until the record file,
  // written on a thread of its own (converter/WindowConversion) since the dialog's OK, is settled;
  // errors of either file leave it with their text.
  void ConvertToRecords(window_conversion::Conversion& conversion, const std::string& targetPath, int32_t n);
  // The session ends: a conversion under way is stopped, its output deleted, and the program ends.
  void EndSession();

  const std::string programFolder_;  // both dialogs open here, and the help page lives here
  win::Edit lengthBox_;              // N
  win::CheckBox wrapWords_;
  win::CheckBox joinLines_;
  win::CheckBox hyphenate_;          // enabled only while wrapWords_ is ticked
  win::Button convertButton_;
  win::ProgressBar progress_;        // in the convert button's place while a conversion runs
  win::StatusBar status_;
  win::FileDialog openDialog_;       // keeps the last source chosen for the next time
  win::FileDialog saveDialog_;
  std::vector<std::string> handedFiles_;  // until the window is up
  bool busy_ = false;  // a dialog or a conversion of ours is under way
  window_conversion::Conversion* running_ = nullptr;  // from the save dialog's OK to the end of the road
};
