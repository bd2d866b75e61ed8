#include "ReadyPage.h"

#include "PageIds.h"
#include "Dialogs.h"
#include "InstallSteps.h"
#include "FolderPage.h"
#include "WelcomePage.h"
#include "InstalledPage.h"

std::unique_ptr<TfrmInstall> frmInstall;

namespace {

const win::FormLayout& Description() {
  using win::Kind;
  static const win::FormLayout form{
      "TfrmInstall",
      "   Все готово для установки",
      0, 0, 530, 147,
      PageFont,
      ready_page::kInstallButton,
      0,
      {
          {Kind::Picture, ready_page::kPicture, InstallerPicture, {8, 8, 102, 107}},
          {Kind::Label, ready_page::kTargetCaption, "Программа будет установлена в папку: ", {120, 4, 280, 18}, -1, {}, win::AutoSize},
          {Kind::Label, ready_page::kTarget, "", {120, 30, 409, 51}},
          {Kind::Button, ready_page::kBackButton, "<- Назад", {118, 89, 91, 31}, 1},
          {Kind::Button, ready_page::kExitButton, "Выход", {216, 89, 177, 31}, 2},
          {Kind::Button, ready_page::kInstallButton, "Установить ->", {400, 89, 127, 31}, 0},
          {Kind::StatusBar, ready_page::kStatus, "", {0, 122, 530, 25}, -1, {}, 0, true, true},
      },
      win::Border::Single,
      true,
      ready_page::kInstallButton};
  return form;
}

}  // namespace

TfrmInstall::TfrmInstall(win::Application& application)
    : win::Form(application, Description()),
      Label2(Item(ready_page::kTargetCaption)),
      labPapka(Item(ready_page::kTarget)),
      btnBack2(Item(ready_page::kBackButton)),
      btnBreak(Item(ready_page::kExitButton)),
      btnInstall(Item(ready_page::kInstallButton)),
      SB5(Item(ready_page::kStatus)) {
  OnClick(ready_page::kBackButton, [this] { btnBack2Click(); });
  OnClick(ready_page::kExitButton, [this] { btnBreakClick(); });
  OnClick(ready_page::kInstallButton, [this] { btnInstallClick(); });
}

void TfrmInstall::btnBack2Click() {
  frmGetDir->Show();
  Hide();
}

void TfrmInstall::btnBreakClick() { app_.Terminate(); }

void TfrmInstall::btnInstallClick() { InstallProgram(Pages(app_)); }

namespace {

class PageAdapter : public InstallerPages {
 public:
  explicit PageAdapter(win::Application& application) : app_(application) {}
  HWND Owner() override { return app_.MainWindow(); }
  void SetStatusFontSize(int points) override { frmInstall->SB5.SetFontSize(points); }
  void SetStatus(const std::string& text) override {
    frmInstall->SB5.SetSimpleText(text);
    // Shown at once: the procedure goes on without returning to the message loop.
    UpdateWindow(frmInstall->SB5.Handle());
  }
  void ShowMessage(const std::string& text) override {
    // In front of the page the user works in; the payload's console may have taken the focus.
    HWND owner = GetActiveWindow();
    for (HWND page : {frmMsg->Handle(), frmInstall->Handle(), app_.MainWindow()})
      if (!owner || !IsWindowVisible(owner)) owner = page;
    win::ShowMessage(owner, text, app_.Title());
    // A box gives its owner back its input when it closes; the procedure is not over yet.
    install::Procedure::HoldWindows();
  }
  void ListTargetFolder() override { ::ListTargetFolder(); }

 private:
  win::Application& app_;
};

}  // namespace

InstallerPages& Pages(win::Application& application) {
  static PageAdapter pages(application);
  return pages;
}
