// The already-installed page: the recorded program folder with its files; install again,
// remove, or exit.
#pragma once

#include "win32/App.h"
#include "win32/Controls.h"
#include "win32/Form.h"

#include <string>
#include <vector>

class Wizard;

class InstalledPage : public win::Form {
 public:
  InstalledPage(win::Application& application, Wizard& wizard);

  void ShowProgramFolder(const std::string& folder);
  void ShowFiles(const std::vector<std::string>& names) { files_.SetLines(names); }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  Wizard& wizard_;
  win::Label folderCaption_;
  win::Memo files_;
};
