// Installing and removing: what "Установить ->", "Установить повторно" and "Удалить программу"
// do. The procedures work from TargetDir, the registry and the file system; they reach the
// pages only through InstallerPages.
#pragma once

#include <windows.h>

#include "Handles.h"
#include "Registry.h"

#include <string>

// What the procedures need of the installer's pages.
class InstallerPages {
 public:
  virtual ~InstallerPages() = default;
  virtual HWND Owner() = 0;                              // the application's window
  virtual void SetStatusFontSize(int points) = 0;        // the ready page's SB5
  virtual void SetStatus(const std::string& text) = 0;   // SB5's simple text
  virtual void ShowMessage(const std::string& text) = 0; // a modal box with OK
  virtual void ListTargetFolder() = 0;                   // FileList and the memo of frmMsg
};

// How long the payload may take to unpack before the installation is called failed.
inline constexpr unsigned long PayloadTimeoutMs = 60000;

void InstallProgram(InstallerPages& pages);
// True when this run wrote the record. The opener is the registry's, or a test's.
bool RegisterInstallation(InstallerPages& pages, const win::KeyOpener& open = win::OpenKeyDirect);
// False when TargetDir is no full path, or neither exists nor could be made (after its message).
// The payload file it writes is left held in `payload`, when given, until it is started.
bool PrepareTargetFolder(InstallerPages& pages, win::File* payload = nullptr);
void DeleteProgramFile(InstallerPages& pages, const std::string& name);
// Starts the payload, if its file in the folder holds exactly our resource, and waits for it;
// true when it unpacked the six program files. Every failure has been told the user.
bool RunPayload(InstallerPages& pages, win::File* payload = nullptr);
void RemoveProgram(InstallerPages& pages);
