#include "installer/pages/ReadyPage.h"

#include "installer/pages/PageIds.h"
#include "installer/pages/PageStyle.h"
#include "installer/pages/Wizard.h"

namespace {

const win::FormLayout& Layout() {
  using win::Kind;
  static const win::FormLayout form{
      "TfrmInstall",
      "   Все готово для установки",
      0, 0, 530, 147,
      kPageFont,
      ready_page::kInstallButton,
      0,
      {
          {Kind::Picture, ready_page::kPicture, kInstallerPicture, {8, 8, 102, 107}},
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

ReadyPage::ReadyPage(win::Application& application, Wizard& wizard)
    : win::Form(application, Layout()),
      wizard_(wizard),
      programFolder_(Item(ready_page::kTarget)),
      status_(Item(ready_page::kStatus)) {
  OnClick(ready_page::kBackButton, [this] { wizard_.BackToFolderPage(); });
  OnClick(ready_page::kExitButton, [this] { app_.Terminate(); });
  OnClick(ready_page::kInstallButton, [this] { wizard_.Install(); });
}

void ReadyPage::SetStatus(const std::string& text) {
  status_.SetSimpleText(text);
  UpdateWindow(status_.Handle());
}
