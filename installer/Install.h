// Installing and removing: what "Установить ->", "Установить повторно" and "Удалить программу"
// do. The procedures work on the program folder they are given, the registry and the file
// system; they reach the user only through install::Pages, so they run the same with the real
// pages or with a test's recorder.
#pragma once

#include <windows.h>

#include "installer/CommandLine.h"
#include "installer/ProgramFolder.h"
#include "installer/RestartManager.h"
#include "win32/Handles.h"
#include "win32/Registry.h"

#include <functional>
#include <string>
#include <vector>

namespace install {

// What the procedures need of the installer's pages.
class Pages {
 public:
  virtual ~Pages() = default;
  virtual HWND Owner() = 0;                                // the application's window
  virtual void SetStatusFontSize(int points) = 0;          // of the ready page's status line
  virtual void SetStatus(const std::string& text) = 0;     // the status line's simple text
  virtual void ShowMessage(const std::string& text) = 0;   // a modal box with OK
  virtual bool Ask(const std::string& question) = 0;       // a modal box with Yes and No: true for Yes
  // The same, with No as the answer that Enter gives: for a question whose Yes loses something.
  virtual bool AskDefaultNo(const std::string& question) { return Ask(question); }
  // Pages that nobody sees (a run without pages): what is asked is answered No.
  virtual bool Quiet() const { return false; }
  // Without pages, /CLOSEAPPLICATIONS: programs that hold program files are closed unasked.
  virtual bool CloseApplications() const { return false; }
  // The plain files found in the program folder, for the already-installed page's list.
  virtual void ShowProgramFiles(const std::vector<std::string>& names) = 0;
};

// Runs with the payload file written and held, just before it is checked and started: the
// moment at which another program would have to change it. The shipped installer passes none;
// a test build stops there until its test has tried.
using BeforePayloadStart = std::function<void()>;

// How long the payload may take to unpack before the installation is called failed.
inline constexpr unsigned long PayloadTimeoutMs = 60000;

// How a procedure ended, as a run without pages reports it in its exit code; the pages have been
// told already.
using Outcome = tamberly::ExitCode;

// Everything of an installation into programFolder: the program files, the installer's copy
// that removes them, the record, the uninstall entry, the desktop and Start-menu shortcuts; what
// failed is taken back and told. Nothing is changed when a newer version is installed and the
// user does not say Yes, nor while programs that hold program files are not closed. Throws (after
// taking back) what the user can only be shown as an error. Every step goes into the log.
Outcome InstallProgram(const std::string& programFolder, Pages& pages,
                       const BeforePayloadStart& beforePayloadStart = nullptr,
                       FileHolders& holders = RestartManager());
// True when this run wrote the record. The opener is the registry's, or a test's.
bool RegisterInstallation(const std::string& programFolder, Pages& pages,
                          const win::KeyOpener& open = win::OpenKeyDirect);
// False when programFolder is no full path, or neither exists nor could be made, or lies behind
// a link (after its message). The folder is held in `folder` from then on; the payload file it
// writes is left held in `payload`, when given, until it is started.
bool PrepareProgramFolder(const std::string& programFolder, Pages& pages, HeldFolder& folder,
                          win::File* payload = nullptr);
// Deletes a file of the held program folder; "Not delete" when it stays.
void DeleteProgramFile(const HeldFolder& folder, Pages& pages, const std::string& name);
// Starts the payload, if its file in the folder holds exactly our resource, and waits for it;
// true when it unpacked the program files. Every failure has been told the user.
bool RunPayload(const HeldFolder& folder, Pages& pages, win::File* payload = nullptr,
                const BeforePayloadStart& beforePayloadStart = nullptr);
// Removes what an installation into programFolder left: the program files, the installer's copy
// (moved out of the way, or left to the next restart, when it runs), the folder when nothing else
// is in it, both shortcuts, the uninstall entry and the record. When a program file cannot be
// deleted, the record, the entry and the shortcuts stay for a later removal to finish.
// Programs that hold program files are named, and closed when the user says so. A record whose
// folder is refused by its path or its rights is damaged: nothing is deleted (kRecordDamaged).
Outcome RemoveProgram(const std::string& programFolder, Pages& pages, FileHolders& holders = RestartManager());

// Before program files are replaced or deleted: the programs that hold them are named, and
// closed when the user (or /CLOSEAPPLICATIONS) says so. False, after its message, when they
// still hold them; true also when nobody is named (what holds a file is then unknown, and the
// step that meets it says so).
bool FreeProgramFiles(const std::string& programFolder, Pages& pages, FileHolders& holders);

// Whether the recorded folder may be obeyed: its path is one the program may have, and, where it
// exists, only administrators may change it and the folders above it.
bool TrustworthyRecord(const std::string& recorded);

// The folder where Quorlane goes when nobody chose one: Quorlane under the Program Files folder
// that this process sees. "" when the system names none.
std::string DefaultProgramFolder();
// Whether two paths name the same folder, as the file system compares names.
bool SameFolder(const std::string& a, const std::string& b);

// The message that refuses a folder on whose path `link` is a junction or a symbolic link.
std::string LinkRefusal(const std::string& link);

}  // namespace install
