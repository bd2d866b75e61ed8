// The already-installed page: the recorded program folder with its files; install again,
// remove, or exit.
#pragma once

#include "App.h"
#include "Controls.h"
#include "Form.h"

#include <memory>

class TfrmMsg : public win::Form {
 public:
  explicit TfrmMsg(win::Application& application);

  win::Label Label1;
  win::Memo Memo1;
  win::Button btnRpt;
  win::Button btnDel2;
  win::Button btnExit2;

  // Runs when this page takes over from another installer page.
  void FormActivate();
  void btnExit2Click();
  // The install procedure's own handlers; they come with the installation and removal.
  void btnRptClick();
  void btnDel2Click();

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

extern std::unique_ptr<TfrmMsg> frmMsg;

// Refills FileList and frmMsg's Memo1 with the names of the plain files in TargetDir.
void ListTargetFolder();
