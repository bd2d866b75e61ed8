// The ready page: the program folder as composed, and the installation started from here.
#pragma once

#include "App.h"
#include "Controls.h"
#include "Form.h"
#include "Install.h"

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
  void btnInstallClick();
};

extern std::unique_ptr<TfrmInstall> frmInstall;

// What the install and remove procedures see of the pages: SB5 of the ready page (whichever
// page started them), message boxes in front of the active page, and frmMsg's listing.
InstallerPages& Pages(win::Application& application);
