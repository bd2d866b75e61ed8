#include "InstalledPage.h"

#include "PageIds.h"
#include "InstallSteps.h"
#include "FolderPage.h"
#include "ReadyPage.h"
#include "WelcomePage.h"

std::unique_ptr<TfrmMsg> frmMsg;

namespace {

const win::FormLayout& Description() {
  using win::Kind;
  static const win::FormLayout form{
      "TfrmMsg",
      "   Программа уже установлена",
      0, 0, 427, 143,
      PageFont,
      installed_page::kExitButton,
      0,
      {
          {Kind::Label, installed_page::kFolderCaption, "", {8, 4, 5, 18}, -1, {}, win::AutoSize},
          {Kind::Memo, installed_page::kFiles, "", {8, 24, 233, 113}, 3, {"Courier New", -15}},
          {Kind::Button, installed_page::kReinstallButton, "Установить повторно", {248, 24, 177, 34}, 1},
          {Kind::Button, installed_page::kRemoveButton, "Удалить программу", {248, 62, 177, 36}, 2},
          {Kind::Button, installed_page::kExitButton, "Выход", {248, 102, 177, 35}, 0},
      },
      win::Border::Dialog,
      true,
      0};
  return form;
}

// Whether a window is one of the installer's pages: only taking over from one of them counts as
// the page's activation, not coming back from a message box or from another program.
bool IsPage(HWND window) {
  for (const win::Form* page : {static_cast<const win::Form*>(frmMain1.get()),
                                static_cast<const win::Form*>(frmGetDir.get()),
                                static_cast<const win::Form*>(frmInstall.get())})
    if (page && window && page->Handle() == window) return true;
  return false;
}

}  // namespace

TfrmMsg::TfrmMsg(win::Application& application)
    : win::Form(application, Description()),
      Label1(Item(installed_page::kFolderCaption)),
      Memo1(Item(installed_page::kFiles)),
      btnRpt(Item(installed_page::kReinstallButton)),
      btnDel2(Item(installed_page::kRemoveButton)),
      btnExit2(Item(installed_page::kExitButton)) {
  OnClick(installed_page::kReinstallButton, [this] { btnRptClick(); });
  OnClick(installed_page::kRemoveButton, [this] { btnDel2Click(); });
  OnClick(installed_page::kExitButton, [this] { btnExit2Click(); });
}

LRESULT TfrmMsg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && IsPage(reinterpret_cast<HWND>(lParam))) {
    LRESULT result = win::Form::WindowProc(msg, wParam, lParam);  // the focus first
    FormActivate();
    return result;
  }
  return win::Form::WindowProc(msg, wParam, lParam);
}

void TfrmMsg::FormActivate() {
  Label1.SetText("Папка: " + TargetDir);
  ListTargetFolder();
}

void TfrmMsg::btnExit2Click() { app_.Terminate(); }

void TfrmMsg::btnRptClick() { InstallProgram(Pages(app_)); }

void TfrmMsg::btnDel2Click() { RemoveProgram(Pages(app_)); }

void ListTargetFolder() {
  *FileList = install::ListFiles(TargetDir);
  frmMsg->Memo1.SetLines(*FileList);
}
