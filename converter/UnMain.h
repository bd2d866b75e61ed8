// The converter's one window: N in the box, a source and an output chosen in two dialogs, the
// record file written while the bar moves.
#pragma once

#include "App.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Form.h"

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
  // Writes the record file for RecordLength; errors of either file leave it with their text.
  void ConvertToRecords(const std::string& sourcePath, const std::string& targetPath);

 private:
  void ShowStatus(const std::string& text);
};

extern std::unique_ptr<TfrmMain1> frmMain1;
