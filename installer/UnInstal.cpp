#include "UnInstal.h"

#include "Dialogs.h"
#include "InstallSteps.h"
#include "UnGetDir.h"
#include "UnMain1.h"
#include "UnMsg.h"

std::unique_ptr<TfrmInstall> frmInstall;

namespace {

const win::FormLayout& Description() {
  using win::Kind;
  static const win::FormLayout form{
      "TfrmInstall",
      "   Все готово для установки",
      0, 0, 530, 147,
      PageFont,
      "btnInstall",
      0,
      {
          {Kind::Picture, "Image1", InstallerPicture, {8, 8, 102, 107}},
          {Kind::Label, "Label2", "Программа будет установлена в папку: ", {120, 4, 280, 18}, -1, {}, win::AutoSize},
          {Kind::Label, "labPapka", "", {120, 30, 409, 51}},
          {Kind::Button, "btnBack2", "<- Назад", {118, 89, 91, 31}, 1},
          {Kind::Button, "btnBreak", "Выход", {216, 89, 177, 31}, 2},
          {Kind::Button, "btnInstall", "Установить ->", {400, 89, 127, 31}, 0},
          {Kind::StatusBar, "SB5", "", {0, 122, 530, 25}, -1, {}, 0, true, true},
      },
      win::Border::Single,
      true,
      "btnInstall"};
  return form;
}

}  // namespace

TfrmInstall::TfrmInstall(win::Application& application)
    : win::Form(application, Description()),
      Label2(Item("Label2")),
      labPapka(Item("labPapka")),
      btnBack2(Item("btnBack2")),
      btnBreak(Item("btnBreak")),
      btnInstall(Item("btnInstall")),
      SB5(Item("SB5")) {
  OnClick("btnBack2", [this] { btnBack2Click(); });
  OnClick("btnBreak", [this] { btnBreakClick(); });
  OnClick("btnInstall", [this] { btnInstallClick(); });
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
