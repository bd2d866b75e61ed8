#include "UnMain1.h"

#include "InstallRecord.h"
#include "UnGetDir.h"
#include "UnMsg.h"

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
      "btnStep1",
      0,
      {
          {Kind::Picture, "Image1", InstallerPicture, {8, 9, 102, 107}},
          {Kind::Label, "Label1",
           "Если Вы имеете права администратора на этом компьютере, то можете приступить к "
           "инсталляции / удалению программы Quorlane.",
           {120, 6, 345, 58}},
          {Kind::Label, "Label2",
           "Программа тестирована, но, как принято, автор не несет ответственности за последствия её "
           "использования.",
           {120, 71, 329, 56}},
          {Kind::Button, "btnStep1", "Далее ->", {320, 134, 145, 31}, 0},
          {Kind::Button, "btnQuit1", "Выход", {8, 134, 305, 31}, 1},
      },
      win::Border::Single,
      true,
      "btnStep1"};
  return form;
}

}  // namespace

TfrmMain1::TfrmMain1(win::Application& application)
    : win::Form(application, Description()),
      Label1(Item("Label1")),
      Label2(Item("Label2")),
      btnStep1(Item("btnStep1")),
      btnQuit1(Item("btnQuit1")) {
  OnClick("btnStep1", [this] { btnStep1Click(); });
  OnClick("btnQuit1", [this] { btnQuit1Click(); });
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
