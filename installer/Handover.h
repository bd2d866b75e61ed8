// A running program's file cannot be deleted on Windows, so the installer's copy in the program
// folder never works there itself: it hands over to a copy of itself in a new private temporary
// folder, started by its full path with the same arguments, and ends. In a run without pages it
// first waits for the copy's result, through an inherited pipe, and ends with it, so that the
// exit code that a script sees is the removal's (or installation's) own.
#pragma once

#include "installer/CommandLine.h"
#include "win32/Handles.h"

#include <windows.h>

#include <functional>
#include <string>

namespace install {

// Whether this program's file lies in the recorded program folder (the same folder on disk, by
// whatever name either is given).
bool RunsFromProgramFolder();

// Runs with the copy written and held, just before it is checked and started: the moment at
// which another program would have to change it. The shipped installer sets none; a test build
// tries there what another user's program could.
using BeforeCopyStartHook = std::function<void(const std::string& copy)>;
void UseBeforeCopyStart(BeforeCopyStartHook hook);

// In the program folder's copy: starts the copy and returns this process's exit code: the copy's
// result in a silent run, 0 once the copy is started for the wizard, kHandoverFailed when no copy
// could be made, started, or it ended without a result.
int HandOver(const tamberly::Command& command);

// In the copy that was handed over to: the original's process and the pipe for the result, as
// inherited; at the end the copy's own file and folder are left for deletion at the next restart.
class HandedOver {
 public:
  explicit HandedOver(const tamberly::Command& command);
  ~HandedOver();
  HandedOver(const HandedOver&) = delete;
  HandedOver& operator=(const HandedOver&) = delete;

  // Whether the command line named the original that started this copy and a pipe: anything
  // else is a command line that Tamberly does not take.
  bool Valid() const;
  // Waits, at most timeoutMs, until the original has ended, so that its file may go.
  void WaitForOriginal(unsigned long timeoutMs);
  // Tells the original the result it is to end with (a silent run's original waits for it),
  // once this copy's file and folder are left for deletion at the next restart.
  void Report(int exitCode);

 private:
  void LeaveForRestart();
  bool left_ = false;
  win::Kernel original_;
  win::File result_;
};

}  // namespace install
