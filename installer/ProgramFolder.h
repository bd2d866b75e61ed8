// The program folder as the elevated installer may work in it: every folder on its path opened
// as itself, never through a junction or a symbolic link, and held open without delete sharing
// from the moment it is looked at until the procedure is over, so that nobody can rename it or
// put a link in its place. Files inside are deleted only through a handle that is confirmed to
// lie in the held folder.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "installer/FolderChecks.h"
#include "win32/Handles.h"
#include "win32/Sha256.h"

#include <optional>
#include <string_view>

namespace install {

class HeldFolder {
 public:
  enum class Outcome {
    Held,     // every folder of the path that exists is held (the program folder may be missing)
    Link,     // a folder of the path is a junction or a symbolic link: see Link()
    Failed,   // no full path, a file where a folder must be, or a folder that cannot be opened
  };

  // Opens the folders of `folder` below its drive's root (or network share) outermost first,
  // as far as they exist.
  Outcome Hold(const std::string& folder);
  // Makes the folders that Hold found missing, outermost first, each readable by every user but
  // changeable only by administrators and the system (not inherited from its parent), and holds
  // each. False when one could not be made or was a link by the time it was opened.
  bool MakeMissing();

  bool Holding() const { return holding_; }      // Hold succeeded: the path's existing folders are held
  bool Complete() const;                          // the program folder itself is held
  const std::string& Link() const { return link_; }
  unsigned long Error() const { return error_; }  // why Hold or MakeMissing failed
  bool MadeProgramFolder() const;                 // by MakeMissing, in this run

  // Deletes the file `name` of the program folder as itself (a link, never what it points at),
  // through a handle that lies in the held folder, trying again while another program holds it.
  // True when no file of that name is left; a folder of that name is no file and stays.
  bool DeleteFileInside(const std::string& name) const;

  // Moves the file `name` of the program folder, as itself and through a handle that lies in the
  // held folder, to `target` on the same volume: a running program's file, which Windows will not
  // delete, can still be moved out of the way. False when it could not be (another volume, too).
  bool MoveFileOut(const std::string& name, const std::string& target) const;

  // The held folders, outermost first, for their rights to be read (the handles have READ_CONTROL).
  std::vector<HeldPathFolder> Chain() const;
  // The program folder's path as the file system names the held folder: what the payload is
  // started in and files are confirmed to lie in.
  const std::wstring& FinalPathOfProgramFolder() const;
  // The program folder's path as it was given, for messages.
  std::string PathOfProgramFolder() const;

  // Makes the file `name` new in the program folder with exactly `bytes`. Nothing of that name may
  // be there (DeleteFileInside first); the new file must lie in the held folder before a byte is
  // written, else it is deleted again. Throws the user's error text.
  void WriteNewFileInside(const std::string& name, std::string_view bytes) const;
  // Whether a plain file of that name lies in the held folder.
  bool HasFileInside(const std::string& name) const;
  // The SHA-256 of the file `name` of the held folder, read through a handle confirmed to lie
  // there; nullopt when there is no such file or it cannot be read.
  std::optional<win::Sha256Digest> DigestInside(const std::string& name) const;
  // Its size in bytes, 0 when there is none.
  uint64_t SizeInside(const std::string& name) const;

  // Lets the program folder go and removes it when it is empty, through a handle on the very
  // folder that was held. True when it is gone.
  bool RemoveProgramFolder();
  // Removes, deepest first, every folder that MakeMissing made and that is empty now.
  void RemoveMadeFolders();

 private:
  struct Folder {
    std::wstring path;
    std::wstring finalPath;  // as the file system names the opened folder
    win::File handle;
    BY_HANDLE_FILE_INFORMATION id{};
    bool made = false;
  };
  Outcome HoldPath(const std::string& folder);
  Outcome Open(const std::wstring& path, bool made);
  bool RemoveEmpty(Folder& folder);

  std::wstring root_, rootFinal_;
  std::vector<Folder> held_;           // outermost first
  std::vector<std::wstring> missing_;  // outermost first
  std::string link_;
  unsigned long error_ = 0;
  bool holding_ = false;
};

// The security of a folder that the installer makes: full control for Administrators and the
// system, read and execute for Users, on the folder and everything in it, and nothing inherited
// from the parent. Freed with LocalFree.
win::Local ProtectedFolderSecurity();

// The path by which the file system names an open file, without the \\?\ in front where the
// path is short enough to do without it. Empty when it cannot be had.
std::wstring FinalPath(HANDLE file);

}  // namespace install
