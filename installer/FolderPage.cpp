#include "FolderPage.h"

#include "PageIds.h"
#include "Drives.h"
#include "GetDirRules.h"
#include "Dialogs.h"
#include "Font.h"
#include "ReadyPage.h"
#include "WelcomePage.h"

#include <cctype>
#include <exception>

std::unique_ptr<TfrmGetDir> frmGetDir;

namespace {

const char kChooseFixedDisk[] = "Выберите жесткий диск";
const char kError[] = "error";
constexpr int kFolderListWidth = 409;  // labDIR is shortened to the folder list's width
constexpr int kIndent = 10;            // per level in the folder list
constexpr UINT kFirstShowing = WM_APP + 1;

const win::FormLayout& Description() {
  using win::Kind;
  static const win::FormLayout form{
      "TfrmGetDir",
      "   Выберите место для установки",
      0, 0, 531, 278,
      PageFont,
      folder_page::kNextButton,
      0,
      {
          {Kind::Picture, folder_page::kPicture, InstallerPicture, {8, 48, 102, 107}},
          {Kind::Label, folder_page::kPrompt,
           "Выберите устройство и папку (\\Program Files), внутри которой будет установлена  папка с "
           "программой :",
           {8, 2, 513, 39}},
          {Kind::DropDown, folder_page::kDrives, "", {120, 48, 409, 24}, 2},
          {Kind::ListBox, folder_page::kFolders, "", {120, 72, 409, 84}, 3, {}, 0, true, false, 18},
          {Kind::Label, folder_page::kChosenCaption, "Выбрана папка: ", {8, 160, 113, 18}, -1, {}, win::AutoSize},
          {Kind::Label, folder_page::kChosenFolder, "", {128, 163, 143, 13}, -1, {"Tahoma", -11}, win::AutoSize},
          {Kind::Label, folder_page::kNameCaption, "Папка программы:  ", {8, 187, 137, 18}, -1, {}, win::AutoSize},
          {Kind::Edit, folder_page::kFolderName, "Quorlane", {160, 184, 369, 26}, 4},
          {Kind::Button, folder_page::kBackButton, "<- Назад", {8, 216, 121, 31}, 1},
          {Kind::Button, folder_page::kExitButton, "Выход", {136, 216, 257, 31}, 5},
          {Kind::Button, folder_page::kNextButton, "Далее ->", {400, 216, 129, 31}, 0},
          {Kind::StatusBar, folder_page::kStatus, "", {0, 253, 531, 25}, -1, {}, 0, true, true},
      },
      win::Border::Single,
      true,
      folder_page::kNextButton};
  return form;
}

// Gives the letter in lower case, the form in which drive_ is compared: "C:\Temp" gives c, a
// network path gives 0. The casts are needed because isalpha and tolower are undefined for
// negative values, which UTF-8 bytes can be as plain char.
char DriveOf(const std::string& folder) {
  if (folder.size() >= 2 && folder[1] == ':' && std::isalpha(static_cast<unsigned char>(folder[0])))
    return static_cast<char>(std::tolower(static_cast<unsigned char>(folder[0])));
  return 0;
}

}  // namespace

TfrmGetDir::TfrmGetDir(win::Application& application)
    : win::Form(application, Description()),
      Label1(Item(folder_page::kPrompt)),
      DCB1(Item(folder_page::kDrives)),
      DLB1(Item(folder_page::kFolders)),
      Label2(Item(folder_page::kChosenCaption)),
      labDIR(Item(folder_page::kChosenFolder)),
      Label3(Item(folder_page::kNameCaption)),
      edPapka(Item(folder_page::kFolderName)),
      btnBack(Item(folder_page::kBackButton)),
      btnBreak2(Item(folder_page::kExitButton)),
      btnStep2(Item(folder_page::kNextButton)),
      SB3(Item(folder_page::kStatus)) {
  OnClick(folder_page::kBackButton, [this] { btnBackClick(); });
  OnClick(folder_page::kExitButton, [this] { btnBreak2Click(); });
  OnClick(folder_page::kNextButton, [this] { btnStep2Click(); });
  OnChange(folder_page::kDrives, [this] {
    const int line = DCB1.Selected();
    if (line >= 0 && static_cast<size_t>(line) < letters_.size()) SetDrive(letters_[line]);
  });
  OnDoubleClick(folder_page::kFolders, [this] { DLB1DblClick(); });

  // The page starts in the folder that was current when the installer started, or in the
  // installer's own when that was the system's.
  openFolder_ = drives::StartFolder();
  drive_ = DriveOf(openFolder_);
  try {
    ShowFolder(drives::Subfolders(openFolder_));
  } catch (const std::exception&) {
    ShowFolder({});  // its levels at least; the folder's own error shows when the user opens it
  }
}

LRESULT TfrmGetDir::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SHOWWINDOW:
      // The drive list fills itself when the page is first shown; that runs after the showing
      // (and the hiding of the page before), so that its messages stand in front of this page.
      if (wParam && !filled_) {
        filled_ = true;
        PostMessageW(Handle(), kFirstShowing, 0, 0);
      }
      break;
    case kFirstShowing:
      FillDrives();
      return 0;
    default:
      break;
  }
  return win::Form::WindowProc(msg, wParam, lParam);
}

void TfrmGetDir::FillDrives() {
  std::vector<std::string> lines;
  letters_.clear();
  for (const drives::Drive& drive : drives::ListDrives()) {
    letters_.push_back(drive.letter);
    lines.push_back(drive.line);
  }
  DCB1.SetItems(lines);
  int selected = -1;
  for (size_t i = 0; i < letters_.size(); ++i)
    if (letters_[i] == drive_) selected = static_cast<int>(i);
  DCB1.Select(selected);
  DCB1Change();
}

void TfrmGetDir::SetDrive(char letter) {
  if (letter == drive_) return;
  drive_ = letter;
  int selected = -1;  // without such a drive the list shows none
  for (size_t i = 0; i < letters_.size(); ++i)
    if (letters_[i] == letter) selected = static_cast<int>(i);
  DCB1.Select(selected);
  DCB1Change();
}

void TfrmGetDir::DCB1Change() {
  try {
    const std::string root = drive_ ? drives::Root(drive_) : std::string();
    if (root.empty() || drives::DriveType(root) != DRIVE_FIXED) {
      win::ShowMessage(Handle(), kChooseFixedDisk, app_.Title());
      SetDrive('c');  // a change again, unless the list is on C already: never more than twice
      return;
    }
    OpenFolderOf(drive_);
    uint32_t megabytes = 0;
    if (!drives::FreeMegabytes(root, &megabytes)) return;  // the line keeps what it said
    SB3.SetSimpleText(getdir::FreeSpaceText(root, megabytes));
  } catch (const std::exception&) {
    win::ShowMessage(Handle(), kError, app_.Title());
  }
}

void TfrmGetDir::OpenFolderOf(char letter) {
  if (DriveOf(openFolder_) == letter) return;
  Open(drives::DriveCurrentFolder(letter));
}

void TfrmGetDir::Open(const std::string& folder) {
  std::vector<std::string> subfolders = drives::Subfolders(folder);  // nothing changes if it throws
  openFolder_ = folder;
  ShowFolder(std::move(subfolders));
}

void TfrmGetDir::ShowFolder(std::vector<std::string> subfolders) {
  lines_ = getdir::FolderLines(openFolder_, std::move(subfolders), &levels_);
  std::vector<win::ListBox::Line> shown;
  for (size_t i = 0; i < lines_.size(); ++i)
    shown.push_back({lines_[i], kIndent * static_cast<int>(i < levels_ ? i : levels_)});
  DLB1.SetLines(shown);
  DLB1.Select(levels_ > 0 ? static_cast<int>(levels_) - 1 : -1);
  const int width = win::Scale(kFolderListWidth, win::ScreenDpi());
  labDIR.SetText(getdir::ShortenPath(openFolder_, width, [this](const std::string& text) {
    return labDIR.TextWidth(text);
  }));
}

void TfrmGetDir::DLB1DblClick() {
  const int line = DLB1.Selected();
  if (line < 0 || static_cast<size_t>(line) >= lines_.size()) return;
  Open(getdir::FolderAtLine(openFolder_, lines_, levels_, static_cast<size_t>(line)));
}

void TfrmGetDir::btnBackClick() {
  frmMain1->Show();
  Hide();
}

void TfrmGetDir::btnBreak2Click() { app_.Terminate(); }

void TfrmGetDir::btnStep2Click() {
  TargetDir = getdir::ComposeTargetDir(openFolder_, edPapka.Text());
  frmInstall->labPapka.SetText(TargetDir);
  frmInstall->Show();
  Hide();
}
