/*
 * Presents the opening texts and offers two ways on: leaving for the next page or ending the
 * application. Which page follows is the wizard's choice, made from the installation record at the
 * moment of the click, so this page holds no state beyond its reference to the wizard.
 */
#include "installer/pages/WelcomePage.h"

#include "installer/pages/PageIds.h"
#include "installer/pages/PageStyle.h"
#include "installer/pages/Wizard.h"

namespace {

const win::FormLayout& Layout() {
  using win::Kind;
  // The next button is named both as active control and as default button, and comes first in tab
  // order.
  static const win::FormLayout form{
      .windowClass = "TfrmMain1",
      .caption = "    Инсталлируем Quorlane",
      .clientWidth = 469,
      .clientHeight = 171,
      .font = kPageFont,
      .activeControl = welcome_page::kNextButton,
      .controls = {
          {.kind = Kind::Picture, .id = welcome_page::kPicture, .text = kInstallerPicture, .box = {8, 9, 102, 107}},
          {.kind = Kind::Label,
           .id = welcome_page::kRightsText,
           .text = "Если Вы имеете права администратора на этом компьютере, то можете приступить к "
                   "инсталляции / удалению программы Quorlane.",
           .box = {120, 6, 345, 58}},
          {.kind = Kind::Label,
           .id = welcome_page::kDisclaimer,
           .text = "Программа тестирована, но, как принято, автор не несет ответственности за последствия её "
                   "использования.",
           .box = {120, 71, 329, 56}},
          {.kind = Kind::Button, .id = welcome_page::kNextButton, .text = "Далее ->", .box = {320, 134, 145, 31},
           .tabOrder = 0},
          {.kind = Kind::Button, .id = welcome_page::kExitButton, .text = "Выход", .box = {8, 134, 305, 31},
           .tabOrder = 1},
      },
      .border = win::Border::Single,
      .centred = true,
      .defaultButton = welcome_page::kNextButton,
  };
  return form;
}

}  // namespace

// The wizard makes this page first, inside its own constructor, when its other page pointers are
// still null. So the wizard may be stored here but called only later, from the click handlers.
WelcomePage::WelcomePage(win::Application& application, Wizard& wizard)
    : win::Form(application, Layout()),
      wizard_(wizard) {
  // The page may stay visible after this click: with a usable record the already-installed page
  // opens in front of it, and the button can be pressed again.
  OnClick(welcome_page::kNextButton, [this] { wizard_.LeaveWelcomePage(); });
  OnClick(welcome_page::kExitButton, [this] { app_.Terminate(); });
}
