// The ready page: the program folder as composed, and the installation started from here.
#pragma once

#include "App.h"
#include "Controls.h"
#include "Form.h"

#include <memory>

class TfrmInstall : public win::Form {
 public:
  explicit TfrmInstall(win::Application& application);

  win::Label Label2;
  win::Label labPapka;
  win::Button btnBack2;
  win::Button btnBreak;
  win::Button btnInstall;
  win::StatusBar SB5;

  void btnBack2Click();
  void btnBreakClick();
  // The install procedure's own handler; it comes with the installation itself.
  void btnInstallClick();
};

extern std::unique_ptr<TfrmInstall> frmInstall;
