// What tells the installed version: the uninstall entry's DisplayVersion and the installed
// converter's version resource (installer/Version.h ranks them).
#pragma once

#include "win32/Registry.h"

#include <string>

namespace install {

struct InstalledVersions {
  std::string entry;      // DisplayVersion, "" when there is no entry or no value
  std::string converter;  // the file version of programFolder's converter, "1.2.3.4", "" when unreadable
};

InstalledVersions ReadInstalledVersions(const std::string& programFolder, const win::KeyOpener& open = win::OpenKeyDirect);

}  // namespace install
