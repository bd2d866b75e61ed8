#include "WelcomePage.h"

#include "PageIds.h"
#include "InstallRecord.h"
#include "FolderPage.h"
#include "InstalledPage.h"

std::string TargetDir;
std::unique_ptr<std::vector<std::string>> FileList;
std::unique_ptr<TfrmMain1> frmMain1;

namespace {

const win::FormLayout& Description() {
  using win::Kind;
  static const win::FormLayout form{
      "TfrmMain1",
      "    Инсталлируем Quorlane",
      0, 0, 469, 171,
      PageFont,
      welcome_page::kNextButton,
      0,
      {
          {Kind::Picture, welcome_page::kPicture, InstallerPicture, {8, 9, 102, 107}},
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

TfrmMain1::TfrmMain1(win::Application& application)
    : win::Form(application, Description()),
      Label1(Item(welcome_page::kRightsText)),
      Label2(Item(welcome_page::kDisclaimer)),
      btnStep1(Item(welcome_page::kNextButton)),
      btnQuit1(Item(welcome_page::kExitButton)) {
  OnClick(welcome_page::kNextButton, [this] { btnStep1Click(); });
  OnClick(welcome_page::kExitButton, [this] { btnQuit1Click(); });
  FormCreate();
}

TfrmMain1::~TfrmMain1() { FormDestroy(); }

void TfrmMain1::FormCreate() { FileList = std::make_unique<std::vector<std::string>>(); }

void TfrmMain1::FormDestroy() { FileList.reset(); }

void TfrmMain1::btnStep1Click() {
  std::string path, dateText;
  if (ReadInstallRecord(path, dateText)) {
    TargetDir = path;
    frmMsg->Show();  // the welcome page stays behind it, usable
    return;
  }
  frmGetDir->Show();
  Hide();
}

void TfrmMain1::btnQuit1Click() { app_.Terminate(); }
