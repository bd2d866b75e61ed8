// What Tamberly is asked to do by its command line, and what it answers with its exit code. Plain
// C++: the Windows part hands in the raw command line as UTF-8.
//
//   Tamberly.exe                  the wizard, from its welcome page
//   Tamberly.exe /remove          the wizard, on the page that offers to install again or remove
//   Tamberly.exe /S [/D=folder]   installs with no page and no box
//   Tamberly.exe /S /remove       removes with no page and no box
//   Tamberly.exe /?               a box listing the exit codes
// and beside any of the first four: /LOG=file (a log of every step), /NORESTART (taken: Tamberly
// never restarts Windows) and, with /S, /CLOSEAPPLICATIONS (programs holding a program file are
// closed).
//
// A value may be quoted, the argument whole ("/D=C:\a b") or the value alone (/D="C:\a b"); a
// Windows path holds no quote, so the quotes are never part of it. An unquoted /D= is the last
// argument and runs to the end of the line, spaces included; an unquoted /LOG= ends at a blank.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tamberly {

// The exit codes of a run without pages; the wizard ends with 0.
enum class ExitCode : int {
  kDone = 0,
  kBadArguments = 2,
  kOtherFolderRecorded = 3,  // /D= names a folder other than the recorded one
  kLinkRefused = 4,          // a junction or symbolic link on the program folder's path
  kFolderUnusable = 5,       // the program folder could not be made or opened
  kUnpackFailed = 6,         // the payload did not unpack the program files
  kNotRegistered = 7,        // the record or the uninstall entry could not be written or deleted
  kForeignFilesKept = 8,     // files of the program's names that an installation of ours did not leave
  kFilesLeft = 9,            // removal: program files could not be deleted; the record stays
  kNotInstalled = 10,        // removal: no installation is recorded
  kFailed = 11,              // another error stopped the procedure (a full disk, for one)
  kHandoverFailed = 12,      // the copy in a temporary folder could not be made or did not answer
  kFolderNotProtected = 13,  // others than the administrators may change the program folder or one above it
  kFolderRefused = 14,       // a drive's root, the Windows folder, Program Files itself, or a path Windows would change
  kRecordDamaged = 15,       // removal: the record names no folder that could be the program's; nothing deleted
  kLogUnwritable = 18,       // the /LOG= file could not be written: nothing was done
  kNewerInstalled = 19,      // a newer version is installed: left as it is
  kProgramsRunning = 20,     // running programs hold program files and were not closed
  kInstallInProgress = 1618, // another Tamberly is running: nothing was done (as Windows Installer says it)
  kRestartNeeded = 3010,     // done, but a file of ours goes only at the next restart
};

// Every exit code with its meaning, in the order of the table above: for the /? box and the README.
const std::vector<std::pair<ExitCode, std::string>>& ExitCodeTexts();
// The meaning of one exit code as the /? box gives it; "" for a code that is not listed.
std::string ExitCodeText(int code);
// The text of the /? box.
std::string UsageText();

struct Command {
  enum class Mode { Wizard, WizardInstalled, SilentInstall, SilentRemove, Help, Invalid };
  Mode mode = Mode::Invalid;
  std::string folder;  // /D=, empty when not given
  std::string log;     // /LOG=, empty when not given
  bool noRestart = false;          // /NORESTART
  bool closeApplications = false;  // /CLOSEAPPLICATIONS
  // Set in the copy that a program folder's Tamberly.exe handed over to: the handles (as numbers)
  // of the original's process and of the pipe for the result, inherited from the original.
  bool handedOver = false;
  uint64_t originalProcess = 0, resultPipe = 0;
  // The arguments as typed after the program's name, without the hand-over: what a copy is given.
  std::string arguments;
  // /S is among the arguments: no box, not even for a command line that is refused.
  bool quiet = false;
};

// Reads the whole raw command line, the program's name first (quoted or not).
Command ParseCommandLine(const std::string& commandLine);

// The hand-over argument that a copy's command line starts with, for ParseCommandLine to read back.
std::string HandoverArgument(uint64_t originalProcess, uint64_t resultPipe);

}  // namespace tamberly
