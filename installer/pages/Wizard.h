// The installer's wizard: its four pages and what they share, the program folder and the files
// found in it. A page asks the wizard to move on; only the wizard knows the other pages, and
// only the wizard starts the install and remove procedures.
#pragma once

#include "installer/Install.h"
#include "win32/App.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class WelcomePage;
class FolderPage;
class ReadyPage;
class InstalledPage;

class Wizard {
 public:
  // Makes the four pages, the welcome page first; throws std::runtime_error when one cannot be
  // made. beforePayloadStart is handed to every installation (a test build's stop).
  explicit Wizard(win::Application& application, install::BeforePayloadStart beforePayloadStart = nullptr);
  ~Wizard();
  Wizard(const Wizard&) = delete;
  Wizard& operator=(const Wizard&) = delete;

  HWND FirstPage() const;
  // The page to start on when asked for the already-installed one (the uninstall entry's command):
  // it, showing the recorded folder, when there is a record; else the welcome page.
  HWND InstalledFirstPage();

  // "Далее ->" on the welcome page: with an installation on record, the already-installed page
  // comes in front of the welcome page, which stays usable; otherwise the folder page replaces it.
  void LeaveWelcomePage();
  void BackToWelcomePage();
  // "Далее ->" on the folder page, with the program folder composed there.
  void ToReadyPage(const std::string& programFolder);
  void BackToFolderPage();
  // The already-installed page has taken over from another page: it shows the program folder and
  // the files in it as they are now.
  void ShowInstalledProgram();
  bool IsPage(HWND window) const;

  void Install();
  void Remove();

 private:
  class ProcedurePages;
  // Runs an install or remove procedure with the pages held; a click that got through while one
  // runs starts nothing. An error that ends the procedure is reported while the pages are still
  // held, so that the procedure is over only when everything it had to say was said.
  template <typename Procedure>
  void RunHeld(Procedure procedure);
  void ShowFoundFiles(std::vector<std::string> names);

  win::Application& app_;
  install::BeforePayloadStart beforePayloadStart_;
  std::string programFolder_;            // from the record, or as composed on the folder page
  std::vector<std::string> foundFiles_;  // the plain files last found in the program folder
  std::unique_ptr<ProcedurePages> procedurePages_;
  std::unique_ptr<WelcomePage> welcome_;
  std::unique_ptr<ReadyPage> ready_;
  std::unique_ptr<FolderPage> folder_;
  std::unique_ptr<InstalledPage> installed_;
};
