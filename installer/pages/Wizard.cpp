#include "installer/pages/Wizard.h"

#include "installer/Install.h"
#include "installer/InstallRecord.h"
#include "installer/InstallSteps.h"
#include "installer/ModalWait.h"
#include "installer/pages/FolderPage.h"
#include "installer/pages/InstalledPage.h"
#include "installer/pages/ReadyPage.h"
#include "installer/pages/WelcomePage.h"
#include "win32/Dialogs.h"

#include <exception>
#include <utility>

// What the procedures see of the pages: the ready page's status line, whichever page started
// them, message boxes in front of the page the user works in, and the already-installed page's
// list of files.
class Wizard::ProcedurePages : public install::Pages {
 public:
  explicit ProcedurePages(Wizard& wizard) : wizard_(wizard) {}

  HWND Owner() override { return wizard_.app_.MainWindow(); }
  void SetStatusFontSize(int points) override { wizard_.ready_->SetStatusFontSize(points); }
  void SetStatus(const std::string& text) override { wizard_.ready_->SetStatus(text); }
  void ShowMessage(const std::string& text) override { Show(text, MB_OK); }
  bool Ask(const std::string& question) override { return Show(question, MB_YESNO | MB_ICONQUESTION) == IDYES; }
  bool AskDefaultNo(const std::string& question) override {
    return Show(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  }
  void ShowProgramFiles(const std::vector<std::string>& names) override { wizard_.ShowFoundFiles(names); }

 private:
  int Show(const std::string& text, UINT buttons) {
    // The payload's console may have taken the activation: then the box goes in front of the
    // first visible page of those the user can have started a procedure from.
    HWND owner = GetActiveWindow();
    for (HWND page : {wizard_.installed_->Handle(), wizard_.ready_->Handle(), wizard_.app_.MainWindow()})
      if (!owner || !IsWindowVisible(owner)) owner = page;
    int pressed = win::ShowMessage(owner, text, wizard_.app_.Title(), buttons);
    // A box gives its owner back its input when it closes; the procedure is not over yet.
    install::ModalWait::HoldWindows();
    return pressed;
  }

  Wizard& wizard_;
};

Wizard::Wizard(win::Application& application, install::BeforePayloadStart beforePayloadStart)
    : app_(application),
      beforePayloadStart_(std::move(beforePayloadStart)),
      procedurePages_(std::make_unique<ProcedurePages>(*this)) {
  // In the order the installer has always made them: the pages' places in the z-order follow it.
  welcome_ = std::make_unique<WelcomePage>(application, *this);
  ready_ = std::make_unique<ReadyPage>(application, *this);
  folder_ = std::make_unique<FolderPage>(application, *this);
  installed_ = std::make_unique<InstalledPage>(application, *this);
}

Wizard::~Wizard() = default;

HWND Wizard::FirstPage() const { return welcome_->Handle(); }

HWND Wizard::InstalledFirstPage() {
  std::string path, dateText;
  try {
    if (!ReadInstallRecord(path, dateText)) return FirstPage();
  } catch (const std::exception&) {
    return FirstPage();  // the welcome page's "Далее ->" tells what is wrong with the record
  }
  programFolder_ = path;
  ShowInstalledProgram();
  return installed_->Handle();
}

void Wizard::LeaveWelcomePage() {
  std::string path, dateText;
  if (ReadInstallRecord(path, dateText)) {
    if (install::TrustworthyRecord(path)) {
      programFolder_ = path;
      installed_->Show();  // the welcome page stays behind it, usable
      return;
    }
    // Nothing is removed by such a record: the installation is made anew, and its record with it.
    win::ShowMessage(welcome_->Handle(),
                     "Запись об установке Quorlane повреждена: папка \"" + path +
                         "\" не годится для программы.\r\nПо ней ничего не будет удалено. Установите программу заново.",
                     app_.Title());
  }
  folder_->Show();
  welcome_->Hide();
}

void Wizard::BackToWelcomePage() {
  welcome_->Show();
  folder_->Hide();
}

void Wizard::ToReadyPage(const std::string& programFolder) {
  programFolder_ = programFolder;
  ready_->ShowProgramFolder(programFolder_);
  ready_->Show();
  folder_->Hide();
}

void Wizard::BackToFolderPage() {
  folder_->Show();
  ready_->Hide();
}

void Wizard::ShowInstalledProgram() {
  installed_->ShowProgramFolder(programFolder_);
  ShowFoundFiles(install::ListFiles(programFolder_));
}

void Wizard::ShowFoundFiles(std::vector<std::string> names) {
  foundFiles_ = std::move(names);
  installed_->ShowFiles(foundFiles_);
}

bool Wizard::IsPage(HWND window) const {
  if (!window) return false;
  for (const win::Form* page : {static_cast<const win::Form*>(welcome_.get()), static_cast<const win::Form*>(folder_.get()),
                                static_cast<const win::Form*>(ready_.get()), static_cast<const win::Form*>(installed_.get())})
    if (page && page->Handle() == window) return true;
  return false;
}

template <typename Procedure>
void Wizard::RunHeld(Procedure procedure) {
  if (install::ModalWait::InProgress()) return;
  install::ModalWait wait;
  try {
    procedure();
  } catch (...) {
    app_.ShowCurrentException();
  }
}

void Wizard::Install() {
  RunHeld([this] { install::InstallProgram(programFolder_, *procedurePages_, beforePayloadStart_); });
}

void Wizard::Remove() { RunHeld([this] { install::RemoveProgram(programFolder_, *procedurePages_); }); }
