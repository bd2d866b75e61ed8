// The installer's steps that touch the system but show nothing, one file a concern: deletes that
// try again (RetryingDeletes), the shell's folders and links (Shortcuts), files written from our
// own resources (ResourceFiles), this program's own file (OwnProgram), the private temporary
// folder (PrivateTempFolder), the payload held and run (PayloadProcess) and the folder's files
// (FolderListing). UTF-8 paths. Where a step waits (between tries, for the payload) it waits
// answering, so the pages never hang.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "win32/Handles.h"

namespace install {

// Deletes a file (a link itself, never what it points at), trying again for a short while when
// it is held by another program (a virus scanner looking at a new program, an indexer); a
// read-only file is refused at once. True when no file of that name is left.
bool DeleteRetrying(const std::string& path);
// Removes an empty folder in the same way. True when it was there and is gone.
bool RemoveFolderRetrying(const std::string& path);

// The file-system path of a shell folder with one trailing backslash, or "" when the shell
// has none: selector 0 is the current user's desktop, 2 the all-users (public) desktop, anything
// else the all-users programs menu.
std::string GetSpecialFolderPath(HWND owner, int selector);

// Writes a shell link; false when a setting was refused or the link could not be saved.
// Throws when the shell's link object cannot be made.
bool CreateShortcut(const std::string& target, const std::string& linkFile,
                    const std::string& workingDirectory, const std::string& arguments,
                    const std::string& iconFile, int iconIndex, const std::string& description = "");

// The bytes of a resource of this program. Throws when it is missing.
std::string_view ResourceBytes(const std::string& resourceType, const std::string& resourceName);

// Saves a resource of this program into fileName, replacing any file there: whatever had that
// name (a file, a link) is deleted and the file made new, so nothing is written through a link.
// Throws when the resource is missing or the file cannot be written in full.
void ExtractResourceToFile(const std::string& resourceType, const std::string& resourceName,
                           const std::string& fileName);

// Makes fileName new with exactly `bytes`, in the way ExtractResourceToFile does.
void WriteNewFile(const std::string& fileName, std::string_view bytes);

// Holds this program's own file from the start of the run, so that nobody can change or replace
// it under the name it was started by; later reads go through that hold.
void HoldOwnProgram();
// Lets the hold go: a copy of this program that it started may move this program's file away.
void ReleaseOwnProgram();
// The bytes of this program's file, through the hold when there is one. Throws when unreadable.
std::string OwnProgramBytes();

// A new folder under this user's temporary folder, made here and now (never one found there),
// readable by users and changeable only by administrators and the system. "" when none could be made.
std::string MakePrivateTempFolder();
// Asks Windows to delete a file, or an empty folder, at the next restart. False when refused.
bool DeleteAtRestart(const std::string& path);

// Opens a file for reading and lets others only read it: while the handle is held nobody can
// write, rename or delete it. A link is opened as itself. An empty handle when it cannot be opened.
win::File HoldFile(const std::string& path);
// True when the held file is a plain file (no folder, no link) that holds exactly `bytes`,
// read through the handle.
bool HoldsExactly(HANDLE held, std::string_view bytes);

// Whether a process (started suspended) runs the held file: its image, opened as itself, is the
// same file of the same volume, and the held file has no second name that could have been
// started instead.
bool RunsHeldImage(HANDLE process, HANDLE held);

// Starts program in its own console with folder as its current directory and waits for it,
// at most timeoutMs. started is false when it could not be started at all. With a held file
// given as `heldImage`, the program is started suspended and runs only once its process's image
// is that very file (the same file of the same volume, and no other name for it); otherwise it is
// ended before it ran (otherImage) and the hold is closed only then. A program that runs past
// its time is ended.
struct ProcessResult {
  bool started = false;
  bool otherImage = false;  // started from another file than the one held, and ended unrun
  bool finished = false;
  bool exitKnown = false;   // GetExitCodeProcess answered
  unsigned long exitCode = 0;
  unsigned long exitError = 0;  // why it did not
  unsigned long processId = 0;
};
ProcessResult RunAndWait(const std::string& program, const std::string& folder, unsigned long timeoutMs,
                         win::File* heldImage = nullptr);

// Removes the temporary files that the payload with this process id left in folder.
void RemovePayloadLeftovers(const std::string& folder, unsigned long processId);

// Names of the plain files in folder (hidden and system ones too; no folders), in the order
// the file system gives them. A missing folder gives none.
std::vector<std::string> ListFiles(const std::string& folder);

bool FileExists(const std::string& path);    // a file, not a folder
bool FolderExists(const std::string& path);

}  // namespace install
