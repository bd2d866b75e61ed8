#include "installer/FolderChecks.h"
#include "installer/pages/FolderPage.h"

#include "installer/Drives.h"
#include "installer/FolderRules.h"
#include "installer/pages/PageIds.h"
#include "installer/pages/PageStyle.h"
#include "installer/pages/Wizard.h"
#include "win32/Dialogs.h"
#include "win32/Font.h"

#include <cctype>
#include <exception>

namespace {

const char kChooseFixedDisk[] = "Выберите жесткий диск";
const char kError[] = "error";
constexpr int kFolderListWidth = 409;  // the open folder's label is shortened to the folder list's width
constexpr int kIndent = 10;            // per level in the folder list
constexpr UINT kFirstShowing = WM_APP + 1;

const win::FormLayout& Layout() {
  using win::Kind;
  static const win::FormLayout form{
      .windowClass = "TfrmGetDir",
      .caption = "   Выберите место для установки",
      .clientWidth = 531,
      .clientHeight = 278,
      .font = kPageFont,
      .activeControl = folder_page::kNextButton,
      .controls = {
          {.kind = Kind::Picture, .id = folder_page::kPicture, .text = kInstallerPicture, .box = {8, 48, 102, 107}},
          {.kind = Kind::Label,
           .id = folder_page::kPrompt,
           .text = "Выберите устройство и папку (\\Program Files), внутри которой будет установлена  папка с "
                   "программой :",
           .box = {8, 2, 513, 39}},
          {.kind = Kind::DropDown, .id = folder_page::kDrives, .box = {120, 48, 409, 24}, .tabOrder = 2},
          {.kind = Kind::ListBox, .id = folder_page::kFolders, .box = {120, 72, 409, 84}, .tabOrder = 3,
           .itemHeight = 18},
          {.kind = Kind::Label, .id = folder_page::kChosenCaption, .text = "Выбрана папка: ", .box = {8, 160, 113, 18},
           .style = win::AutoSize},
          {.kind = Kind::Label, .id = folder_page::kChosenFolder, .box = {128, 163, 143, 13}, .font = {"Tahoma", -11},
           .style = win::AutoSize},
          {.kind = Kind::Label, .id = folder_page::kNameCaption, .text = "Папка программы:  ", .box = {8, 187, 137, 18},
           .style = win::AutoSize},
          {.kind = Kind::Edit, .id = folder_page::kFolderName, .text = "Quorlane", .box = {160, 184, 369, 26},
           .tabOrder = 4},
          {.kind = Kind::Button, .id = folder_page::kBackButton, .text = "<- Назад", .box = {8, 216, 121, 31},
           .tabOrder = 1},
          {.kind = Kind::Button, .id = folder_page::kExitButton, .text = "Выход", .box = {136, 216, 257, 31},
           .tabOrder = 5},
          {.kind = Kind::Button, .id = folder_page::kNextButton, .text = "Далее ->", .box = {400, 216, 129, 31},
           .tabOrder = 0},
          {.kind = Kind::StatusBar, .id = folder_page::kStatus, .box = {0, 253, 531, 25}, .dockBottom = true},
      },
      .border = win::Border::Single,
      .centred = true,
      .defaultButton = folder_page::kNextButton,
  };
  return form;
}

char DriveOf(const std::string& folder) {
  if (folder.size() >= 2 && folder[1] == ':' && std::isalpha(static_cast<unsigned char>(folder[0])))
    return static_cast<char>(std::tolower(static_cast<unsigned char>(folder[0])));
  return 0;
}

}  // namespace

FolderPage::FolderPage(win::Application& application, Wizard& wizard)
    : win::Form(application, Layout()),
      wizard_(wizard),
      drives_(Item(folder_page::kDrives)),
      folders_(Item(folder_page::kFolders)),
      chosenFolder_(Item(folder_page::kChosenFolder)),
      folderName_(Item(folder_page::kFolderName)),
      status_(Item(folder_page::kStatus)) {
  OnClick(folder_page::kBackButton, [this] { wizard_.BackToWelcomePage(); });
  OnClick(folder_page::kExitButton, [this] { app_.Terminate(); });
  OnClick(folder_page::kNextButton,
          [this] { wizard_.ToReadyPage(folder_rules::ComposeProgramFolder(openFolder_, folderName_.Text())); });
  OnChange(folder_page::kDrives, [this] {
    const int line = drives_.Selected();
    if (line >= 0 && static_cast<size_t>(line) < driveLetters_.size()) SetDrive(driveLetters_[line]);
  });
  OnDoubleClick(folder_page::kFolders, [this] { OpenFolderAtChosenLine(); });

  // The page starts where the program belongs, the Program Files folder that this installer
  // sees (as the run without pages does), whatever folder it was started from: a Downloads
  // folder is anybody's. Only a system that names none leaves the folder it was started in.
  openFolder_ = install::ProgramFilesFolder();
  if (openFolder_.empty()) openFolder_ = drives::StartFolder();
  drive_ = DriveOf(openFolder_);
  try {
    ShowFolder(drives::Subfolders(openFolder_));
  } catch (const std::exception&) {
    ShowFolder({});  // its levels at least; the folder's own error shows when the user opens it
  }
}

LRESULT FolderPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SHOWWINDOW:
      // The drive list fills itself when the page is first shown; that runs after the showing
      // (and the hiding of the page before), so that its messages stand in front of this page.
      if (wParam && !drivesFilled_) {
        drivesFilled_ = true;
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

void FolderPage::FillDrives() {
  std::vector<std::string> lines;
  driveLetters_.clear();
  for (const drives::Drive& drive : drives::ListDrives()) {
    driveLetters_.push_back(drive.letter);
    lines.push_back(drive.line);
  }
  drives_.SetItems(lines);
  int selected = -1;
  for (size_t i = 0; i < driveLetters_.size(); ++i)
    if (driveLetters_[i] == drive_) selected = static_cast<int>(i);
  drives_.Select(selected);
  OpenChosenDrive();
}

void FolderPage::SetDrive(char letter) {
  if (letter == drive_) return;
  drive_ = letter;
  int selected = -1;  // without such a drive the list shows none
  for (size_t i = 0; i < driveLetters_.size(); ++i)
    if (driveLetters_[i] == letter) selected = static_cast<int>(i);
  drives_.Select(selected);
  OpenChosenDrive();
}

void FolderPage::OpenChosenDrive() {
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
    status_.SetSimpleText(folder_rules::FreeSpaceText(root, megabytes));
  } catch (const std::exception&) {
    win::ShowMessage(Handle(), kError, app_.Title());
  }
}

void FolderPage::OpenFolderOf(char letter) {
  if (DriveOf(openFolder_) == letter) return;
  Open(drives::DriveCurrentFolder(letter));
}

void FolderPage::Open(const std::string& folder) {
  std::vector<std::string> subfolders = drives::Subfolders(folder);  // nothing changes if it throws
  openFolder_ = folder;
  ShowFolder(std::move(subfolders));
}

void FolderPage::ShowFolder(std::vector<std::string> subfolders) {
  folderLines_ = folder_rules::FolderLines(openFolder_, std::move(subfolders), &levels_);
  std::vector<win::ListBox::Line> shown;
  for (size_t i = 0; i < folderLines_.size(); ++i)
    shown.push_back({folderLines_[i], kIndent * static_cast<int>(i < levels_ ? i : levels_)});
  folders_.SetLines(shown);
  folders_.Select(levels_ > 0 ? static_cast<int>(levels_) - 1 : -1);
  ShowChosenFolder();
}

void FolderPage::ShowChosenFolder() {
  const int width = win::Scale(kFolderListWidth, Dpi());
  chosenFolder_.SetText(folder_rules::ShortenPath(openFolder_, width, [this](const std::string& text) {
    return chosenFolder_.TextWidth(text);
  }));
}

void FolderPage::OpenFolderAtChosenLine() {
  const int line = folders_.Selected();
  if (line < 0 || static_cast<size_t>(line) >= folderLines_.size()) return;
  Open(folder_rules::FolderAtLine(openFolder_, folderLines_, levels_, static_cast<size_t>(line)));
}
