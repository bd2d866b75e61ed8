/*
 * Shows the composed program folder for a last look and starts the installation from it. The
 * folder label is display only: the wizard keeps the path that Install uses and fills the label
 * before it shows this page. The status line also serves procedures started from the
 * already-installed page, so SetStatus must work while this page is hidden.
 */
#include "installer/pages/ReadyPage.h"

#include "installer/pages/PageIds.h"
#include "installer/pages/PageStyle.h"
#include "installer/pages/Wizard.h"

namespace {

const win::FormLayout& Layout() {
  using win::Kind;
  // The path label has no AutoSize and keeps its 409 by 51 box, unlike the caption above it. The
  // status bar ends at the bottom edge: 122 + 25 = 147, the client height.
  static const win::FormLayout form{
      .windowClass = "TfrmInstall",
      .caption = "   Все готово для установки",
      .clientWidth = 530,
      .clientHeight = 147,
      .font = kPageFont,
      .activeControl = ready_page::kInstallButton,
      .controls = {
          {.kind = Kind::Picture, .id = ready_page::kPicture, .text = kInstallerPicture, .box = {8, 8, 102, 107}},
          {.kind = Kind::Label, .id = ready_page::kTargetCaption, .text = "Программа будет установлена в папку: ",
           .box = {120, 4, 280, 18}, .style = win::AutoSize},
          {.kind = Kind::Label, .id = ready_page::kTarget, .box = {120, 30, 409, 51}},
          {.kind = Kind::Button, .id = ready_page::kBackButton, .text = "<- Назад", .box = {118, 89, 91, 31},
           .tabOrder = 1},
          {.kind = Kind::Button, .id = ready_page::kExitButton, .text = "Выход", .box = {216, 89, 177, 31},
           .tabOrder = 2},
          {.kind = Kind::Button, .id = ready_page::kInstallButton, .text = "Установить ->", .box = {400, 89, 127, 31},
           .tabOrder = 0},
          {.kind = Kind::StatusBar, .id = ready_page::kStatus, .box = {0, 122, 530, 25}, .dockBottom = true},
      },
      .border = win::Border::Single,
      .centred = true,
      .defaultButton = ready_page::kInstallButton,
  };
  return form;
}

}  // namespace

ReadyPage::ReadyPage(win::Application& application, Wizard& wizard)
    : win::Form(application, Layout()),
      wizard_(wizard),
      programFolder_(Item(ready_page::kTarget)),
      status_(Item(ready_page::kStatus)) {
  OnClick(ready_page::kBackButton, [this] { wizard_.BackToFolderPage(); });
  OnClick(ready_page::kExitButton, [this] { app_.Terminate(); });
  // A click while a procedure is already running does nothing, as the wizard checks for that
  // first.
  OnClick(ready_page::kInstallButton, [this] { wizard_.Install(); });
}

void ReadyPage::SetStatus(const std::string& text) {
  status_.SetSimpleText(text);
  // UpdateWindow sends the paint message straight to the control, past the queue, and only if some
  // part needs repainting; so the text has to be set before it.
  UpdateWindow(status_.Handle());
}
