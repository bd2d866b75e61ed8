// The entry under which Apps & features (and "Programs and Features") lists Quorlane, kept in the
// same registry view as the installation record. Nothing here speaks to the user.
#pragma once

#include "win32/Registry.h"

#include <cstdint>
#include <string>

namespace install {

// Writes, or writes again, every value of the entry for the program in programFolder, whose files
// take sizeKiB. False when the key could not be made or a value not written.
bool WriteUninstallEntry(const std::string& programFolder, uint32_t sizeKiB,
                         const win::KeyOpener& open = win::OpenKeyDirect);
// True when no entry is left.
bool DeleteUninstallEntry(const win::KeyOpener& open = win::OpenKeyDirect);

// The commands of the entry: the program folder's copy of the installer, quoted, opening on the
// page that offers to install again or remove, and removing with no page.
std::string UninstallCommand(const std::string& programFolder);
std::string QuietUninstallCommand(const std::string& programFolder);

}  // namespace install
