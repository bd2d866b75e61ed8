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
#include <memory>
#include <string>

extern std::string ProgramDir;   // folder of the running program: both dialogs open there
extern int32_t RecordLength;     // N, as read from edlen at the last click
extern std::string SourceName;   // file-name part of the chosen source
extern std::string TargetName;   // the proposed output name, then the chosen one's file-name part

class TfrmMain1 : public win::Form {
 public:
  explicit TfrmMain1(win::Application& application);

  win::Label Label1;
  win::Edit edlen;
  win::Button btnPreobraz;
  win::FileDialog OD1;
  win::FileDialog SD1;
  win::StatusBar SB1;
  win::Button btnExit;
  win::ProgressBar PB1;

  void FormActivate();
  void btnPreobrazClick();
  void btnExitClick();
  // Files dropped on the window, each taken as if chosen in the open dialog, one after another.
  void FormDropFiles(HDROP drop);
  // F1: the help page beside the program, in the default browser.
  void FormHelp();
  // Writes the record file for RecordLength; errors of either file leave it with their text.
  // fromUtf8: the source is recoded from UTF-8 to the player's code page on the way.
  void ConvertToRecords(const std::string& sourcePath, const std::string& targetPath, bool fromUtf8 = false);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowStatus(const std::string& text);
  int32_t ReadRecordLength();
  // The road from a chosen source to its records: the status, the UTF-8 question, the save
  // dialog and the conversion.
  void ConvertFrom(const std::string& sourcePath, int32_t n);
  bool AskToRecode() const;

  bool busy_ = false;  // a dialog or a conversion of ours is under way
};

extern std::unique_ptr<TfrmMain1> frmMain1;
