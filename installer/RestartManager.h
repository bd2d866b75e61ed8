// Which running programs hold files, and closing them, through Windows' Restart Manager
// (rstrtmgr.dll, loaded from System32). The procedures see it as install::FileHolders, so that a
// test can say who holds what (Wine's Restart Manager names nobody).
#pragma once

#include "installer/ProgramsInUse.h"

#include <string>
#include <vector>

namespace install {

class FileHolders {
 public:
  virtual ~FileHolders() = default;
  // The programs that hold any of these files; none when nobody does or the system cannot say.
  virtual std::vector<programs_in_use::Program> List(const std::vector<std::string>& files) = 0;
  // Asks them to close as a user would (a window is closed, a console program ended), without
  // forcing; true when the Restart Manager says that all of them did.
  virtual bool Close(const std::vector<std::string>& files) = 0;
};

// The system's Restart Manager.
FileHolders& RestartManager();

}  // namespace install
