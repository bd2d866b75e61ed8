// The folder page: the drive, the folder inside which the program's folder is made, and that
// folder's name.
#pragma once

#include "App.h"
#include "Controls.h"
#include "Form.h"

#include <memory>
#include <string>
#include <vector>

class TfrmGetDir : public win::Form {
 public:
  explicit TfrmGetDir(win::Application& application);

  win::Label Label1;
  win::DropDown DCB1;
  win::ListBox DLB1;
  win::Label Label2;
  win::Label labDIR;
  win::Label Label3;
  win::Edit edPapka;
  win::Button btnBack;
  win::Button btnBreak2;
  win::Button btnStep2;
  win::StatusBar SB3;

  void DCB1Change();
  void DLB1DblClick();
  void btnBackClick();
  void btnBreak2Click();
  void btnStep2Click();

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void FillDrives();
  void SetDrive(char letter);  // runs DCB1Change when the drive changes
  void OpenFolderOf(char letter);
  void Open(const std::string& folder);
  void ShowFolder(std::vector<std::string> subfolders);

  std::vector<char> letters_;  // DCB1's lines, by drive letter
  char drive_ = 0;             // the drive list's drive, lower case; 0 when none
  std::string openFolder_;
  std::vector<std::string> lines_;
  size_t levels_ = 0;
  bool filled_ = false;
};

extern std::unique_ptr<TfrmGetDir> frmGetDir;
