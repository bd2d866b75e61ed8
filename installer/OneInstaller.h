// One Tamberly at a time on the machine: a named mutex in the Global\ namespace, so that it is
// seen from every session (a second user logged on, a deployment tool running as SYSTEM). Held by
// the run that does the work: a program folder's copy takes it only in the copy it hands over to.
#pragma once

#include "win32/Handles.h"

#include <string>

namespace install {

class OneInstaller {
 public:
  // True when this run is the only one; false when another Tamberly holds the name (or the
  // name's object is another account's that we may not open: one is running all the same).
  bool Take();

 private:
  win::Kernel mutex_;
};

// Brings the window of the Tamberly that runs already, whose taskbar window has this title, to
// the front: its page or the box it shows. False when none is found.
bool BringRunningInstallerToFront(const std::string& title);

}  // namespace install
