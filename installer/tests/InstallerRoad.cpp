#include "installer/tests/InstallerRoad.h"

#include "installer/pages/PageIds.h"
#include "win32/Text.h"

#include <cwctype>

namespace installer_road {

namespace {

constexpr ULONGLONG kLongestProcedureMs = 120000;  // a bound for a failure, not an expectation

bool Visible(HWND window) { return IsWindowVisible(window) != FALSE; }

}  // namespace

Pages FindPages(const uidriver::Program& installer) {
  Pages pages;
  pages.welcome = uidriver::WaitTopWindow(installer.Id(), L"TfrmMain1");
  if (!pages.welcome) return pages;
  pages.folder = uidriver::FindAnyTopWindow(installer.Id(), L"TfrmGetDir");
  pages.ready = uidriver::FindAnyTopWindow(installer.Id(), L"TfrmInstall");
  pages.installed = uidriver::FindAnyTopWindow(installer.Id(), L"TfrmMsg");
  return pages;
}

bool ToReadyPage(const Pages& pages, const std::wstring& folderName, wchar_t drive) {
  uidriver::Click(GetDlgItem(pages.welcome, welcome_page::kNextButton));
  // The free-space line is written once the drive list is filled: the page is ready for typing.
  HWND status = GetDlgItem(pages.folder, folder_page::kStatus);
  if (!uidriver::WaitUntil(
          [&] { return Visible(pages.folder) && !Visible(pages.welcome) && !uidriver::StatusText(status).empty(); }))
    return false;
  if (drive) {
    // As the user picks a line of the drive list: the one that begins with the letter.
    HWND drives = GetDlgItem(pages.folder, folder_page::kDrives);
    const wchar_t letter = static_cast<wchar_t>(towlower(drive));
    const std::wstring prefix{letter, L':'};
    const LRESULT line = SendMessageW(drives, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(prefix.c_str()));
    if (line == CB_ERR) return false;
    SendMessageW(drives, CB_SETCURSEL, static_cast<WPARAM>(line), 0);
    PostMessageW(pages.folder, WM_COMMAND, MAKEWPARAM(folder_page::kDrives, CBN_SELCHANGE), reinterpret_cast<LPARAM>(drives));
    HWND open = GetDlgItem(pages.folder, folder_page::kChosenFolder);
    if (!uidriver::WaitUntil([&] {
          const std::wstring shown = uidriver::Text(open);
          return !shown.empty() && towlower(shown[0]) == letter;
        }))
      return false;
  }
  uidriver::SetText(GetDlgItem(pages.folder, folder_page::kFolderName), folderName);
  uidriver::Click(GetDlgItem(pages.folder, folder_page::kNextButton));
  return uidriver::WaitUntil([&] { return Visible(pages.ready) && !Visible(pages.folder); });
}

Procedure::Procedure(const uidriver::Program& installer, const Pages& pages)
    : installer_(installer), pages_(pages), status_(GetDlgItem(pages.ready, ready_page::kStatus)) {}

void Procedure::Press(HWND button) {
  // The click is posted, and the installer may answer a look at the status line before it takes
  // the click: until the line changes, its text is the last procedure's, not this one's.
  statusBefore_ = win::Utf8(uidriver::StatusText(status_));
  uidriver::Click(button);
}

void Procedure::NoteStatus() {
  const std::string text = win::Utf8(uidriver::StatusText(status_));
  statusChanged_ = statusChanged_ || text != statusBefore_;
  if (statusChanged_ && !text.empty() && (statuses_.empty() || statuses_.back() != text)) statuses_.push_back(text);
}

bool Procedure::AnyPageDisabled() const {
  for (HWND page : {pages_.welcome, pages_.folder, pages_.ready, pages_.installed})
    if (!IsWindowEnabled(page)) return true;
  return false;
}

Procedure::State Procedure::Look() {
  if (WaitForSingleObject(installer_.Process(), 0) == WAIT_OBJECT_0) return State::Over;
  NoteStatus();
  if (HWND box = uidriver::FindMessageBox(installer_.Id())) {
    begun_ = true;
    for (HWND page : {pages_.welcome, pages_.folder, pages_.ready, pages_.installed})
      if (Visible(page) && IsWindowEnabled(page)) pageUsableBehindABox_ = true;
    if (GetDlgItem(box, IDYES)) {
      questions_.push_back(win::Utf8(uidriver::MessageBoxText(box)));
      uidriver::PressButton(box, answerYes_ ? IDYES : IDNO);
      uidriver::WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
    } else {
      messages_.push_back(win::Utf8(uidriver::AnswerMessageBox(box)));
    }
    return State::Running;
  }
  // Every box comes while the pages are held, so pages all enabled with no box up mean the end,
  // once they had been held.
  if (AnyPageDisabled()) {
    begun_ = true;
    return State::Running;
  }
  return begun_ ? State::Over : State::Running;
}

bool Procedure::Follow(const std::function<bool()>& reached) {
  const ULONGLONG start = GetTickCount64();
  while (GetTickCount64() - start < kLongestProcedureMs) {
    if (Look() == State::Over) {
      if (WaitForSingleObject(installer_.Process(), 0) != WAIT_OBJECT_0) NoteStatus();  // the last text
      return !reached;
    }
    if (reached && reached()) return true;
    Sleep(2);  // a procedure that shows no box holds the pages for a moment only: look often
  }
  return false;
}

bool Procedure::FollowToEnd() { return Follow(nullptr); }

bool Procedure::FollowUntil(const std::function<bool()>& reached) { return Follow(reached); }

Outcome Run(const uidriver::Program& installer, const Pages& pages, HWND button) {
  Procedure procedure(installer, pages);
  procedure.Press(button);
  Outcome outcome;
  outcome.ended = procedure.FollowToEnd();
  outcome.statuses = procedure.Statuses();
  outcome.messages = procedure.Messages();
  outcome.questions = procedure.Questions();
  outcome.pageUsableBehindABox = procedure.PageUsableBehindABox();
  return outcome;
}

}  // namespace installer_road
