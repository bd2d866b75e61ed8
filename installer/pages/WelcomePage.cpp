#include "installer/pages/WelcomePage.h"

#include "installer/pages/PageIds.h"
#include "installer/pages/PageStyle.h"
#include "installer/pages/Wizard.h"

namespace {

const win::FormLayout& Layout() {
  using win::Kind;
  static const win::FormLayout form{
      "TfrmMain1",
      "    Инсталлируем Quorlane",
      0, 0, 469, 171,
      kPageFont,
      welcome_page::kNextButton,
      0,
      {
          {Kind::Picture, welcome_page::kPicture, kInstallerPicture, {8, 9, 102, 107}},
          {Kind::Label, welcome_page::kRightsText,
           "Если Вы имеете права администратора на этом компьютере, то можете приступить к "
           "инсталляции / удалению программы Quorlane.",
           {120, 6, 345, 58}},
          {Kind::Label, welcome_page::kDisclaimer,
           "Программа тестирована, но, как принято, автор не несет ответственности за последствия её "
           "использования.",
           {120, 71, 329, 56}},
          {Kind::Button, welcome_page::kNextButton, "Далее ->", {320, 134, 145, 31}, 0},
          {Kind::Button, welcome_page::kExitButton, "Выход", {8, 134, 305, 31}, 1},
      },
      win::Border::Single,
      true,
      welcome_page::kNextButton};
  return form;
}

}  // namespace

WelcomePage::WelcomePage(win::Application& application, Wizard& wizard)
    : win::Form(application, Layout()),
      wizard_(wizard) {
  OnClick(welcome_page::kNextButton, [this] { wizard_.LeaveWelcomePage(); });
  OnClick(welcome_page::kExitButton, [this] { app_.Terminate(); });
}
