// The folder page: the drive, the folder inside which the program's folder is made, and that
// folder's name.
#pragma once

#include "win32/App.h"
#include "win32/Controls.h"
#include "win32/Form.h"

#include <string>
#include <vector>

class Wizard;

class FolderPage : public win::Form {
 public:
  FolderPage(win::Application& application, Wizard& wizard);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DpiChanged() override { ShowChosenFolder(); }  // shortened again in the new font

 private:
  void FillDrives();
  void SetDrive(char letter);  // opens the drive when it is another one
  // The drive list's drive has changed: a fixed disk is opened and its free space shown; any
  // other kind is refused, and drive C taken instead.
  void OpenChosenDrive();
  void OpenFolderOf(char letter);
  void Open(const std::string& folder);
  void ShowFolder(std::vector<std::string> subfolders);
  // The open folder in its label, shortened to the folder list's width.
  void ShowChosenFolder();
  void OpenFolderAtChosenLine();

  Wizard& wizard_;
  win::DropDown drives_;
  win::ListBox folders_;
  win::Label chosenFolder_;
  win::Edit folderName_;
  win::StatusBar status_;

  std::vector<char> driveLetters_;  // the drive list's lines, by drive letter
  char drive_ = 0;                  // the drive list's drive, lower case; 0 when none
  std::string openFolder_;
  std::vector<std::string> folderLines_;
  size_t levels_ = 0;               // how many of folderLines_ are the open folder's levels
  bool drivesFilled_ = false;
};
