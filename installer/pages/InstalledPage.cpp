/*
 * Shows the recorded program folder and its files, and passes the reinstall and remove clicks to
 * the wizard. The page keeps no folder of its own: the wizard holds it and pushes the texts in.
 * When another page hands over the activation, WindowProc asks the wizard for a refresh, which
 * comes back through ShowProgramFolder and ShowFiles.
 */
#include "installer/pages/InstalledPage.h"

#include "installer/pages/PageIds.h"
#include "installer/pages/PageStyle.h"
#include "installer/pages/Wizard.h"

namespace {

const win::FormLayout& Layout() {
  using win::Kind;
  // Built once, on the first call. The exit button is the active control and first in tab order,
  // so the page does not open on a button that changes the installation.
  static const win::FormLayout form{
      .windowClass = "TfrmMsg",
      .caption = "   Программа уже установлена",
      .clientWidth = 427,
      .clientHeight = 143,
      .font = kPageFont,
      .activeControl = installed_page::kExitButton,
      .controls = {
          {.kind = Kind::Label, .id = installed_page::kFolderCaption, .box = {8, 4, 5, 18}, .style = win::AutoSize},
          {.kind = Kind::Memo, .id = installed_page::kFiles, .box = {8, 24, 233, 113}, .tabOrder = 3,
           .font = {"Courier New", -15}},
          {.kind = Kind::Button, .id = installed_page::kReinstallButton, .text = "Установить повторно",
           .box = {248, 24, 177, 34}, .tabOrder = 1},
          {.kind = Kind::Button, .id = installed_page::kRemoveButton, .text = "Удалить программу",
           .box = {248, 62, 177, 36}, .tabOrder = 2},
          {.kind = Kind::Button, .id = installed_page::kExitButton, .text = "Выход", .box = {248, 102, 177, 35},
           .tabOrder = 0},
      },
      .border = win::Border::Dialog,
      .centred = true,
  };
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
  // The low word tells how the window is activated; the high word holds the minimized state and
  // must be masked off. lParam is the window losing activation, null when that belongs to another
  // program, and IsPage answers false for null.
  if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && wizard_.IsPage(reinterpret_cast<HWND>(lParam))) {
    LRESULT result = win::Form::WindowProc(msg, wParam, lParam);  // the focus first
    wizard_.ShowInstalledProgram();
    return result;
  }
  return win::Form::WindowProc(msg, wParam, lParam);
}

// The layout gives this label no text, so it stays blank until the wizard first calls here.
void InstalledPage::ShowProgramFolder(const std::string& folder) { folderCaption_.SetText("Папка: " + folder); }
