#include "UnMsg.h"

#include "InstallSteps.h"
#include "UnGetDir.h"
#include "UnInstal.h"
#include "UnMain1.h"

std::unique_ptr<TfrmMsg> frmMsg;

namespace {

const win::FormLayout& Description() {
  using win::Kind;
  static const win::FormLayout form{
      "TfrmMsg",
      "   Программа уже установлена",
      0, 0, 427, 143,
      PageFont,
      "btnExit2",
      0,
      {
          {Kind::Label, "Label1", "", {8, 4, 5, 18}, -1, {}, win::AutoSize},
          {Kind::Memo, "Memo1", "", {8, 24, 233, 113}, 3, {"Courier New", -15}},
          {Kind::Button, "btnRpt", "Установить повторно", {248, 24, 177, 34}, 1},
          {Kind::Button, "btnDel2", "Удалить программу", {248, 62, 177, 36}, 2},
          {Kind::Button, "btnExit2", "Выход", {248, 102, 177, 35}, 0},
      },
      win::Border::Dialog,
      true,
      ""};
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
      Label1(Item("Label1")),
      Memo1(Item("Memo1")),
      btnRpt(Item("btnRpt")),
      btnDel2(Item("btnDel2")),
      btnExit2(Item("btnExit2")) {
  OnClick("btnRpt", [this] { btnRptClick(); });
  OnClick("btnDel2", [this] { btnDel2Click(); });
  OnClick("btnExit2", [this] { btnExit2Click(); });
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
