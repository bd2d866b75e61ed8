#include "installer/pages/InstalledPage.h"

#include "installer/pages/PageIds.h"
#include "installer/pages/PageStyle.h"
#include "installer/pages/Wizard.h"

namespace {

const win::FormLayout& Layout() {
  using win::Kind;
  static const win::FormLayout form{
      "TfrmMsg",
      "   Программа уже установлена",
      0, 0, 427, 143,
      kPageFont,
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

}  // namespace

InstalledPage::InstalledPage(win::Application& application, Wizard& wizard)
    : win::Form(application, Layout()),
      wizard_(wizard),
      folderCaption_(Item(installed_page::kFolderCaption)),
      files_(Item(installed_page::kFiles)) {
  OnClick(installed_page::kReinstallButton, [this] { wizard_.Install(); });
  OnClick(installed_page::kRemoveButton, [this] { wizard_.Remove(); });
  OnClick(installed_page::kExitButton, [this] { app_.Terminate(); });
}

// Only taking over from another page counts as the page's activation, not coming back from a
// message box or from another program: the list is made afresh when the user comes to it.
LRESULT InstalledPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && wizard_.IsPage(reinterpret_cast<HWND>(lParam))) {
    LRESULT result = win::Form::WindowProc(msg, wParam, lParam);  // the focus first
    wizard_.ShowInstalledProgram();
    return result;
  }
  return win::Form::WindowProc(msg, wParam, lParam);
}

void InstalledPage::ShowProgramFolder(const std::string& folder) { folderCaption_.SetText("Папка: " + folder); }
