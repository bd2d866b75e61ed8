// The installation record in the machine-wide registry. Nothing here speaks to the user: results
// go back to the caller, and only a damaged record is an error (std::runtime_error).
#pragma once

#include "win32/Registry.h"

#include <string>

// True when the record is there: then path gets the program folder and dateText the moment of
// installation in the user's date and time formats. False leaves both as they were.
bool ReadInstallRecord(std::string& path, std::string& dateText,
                       const win::KeyOpener& open = win::OpenKeyDirect);

// 1 when written; 0 when the vendor key, -1 when SOFTWARE, -2 when the product key could not be
// opened or created; -3 when the value could not be written.
int WriteInstallPath(const std::string& path, const win::KeyOpener& open = win::OpenKeyDirect);
int WriteInstallDate(const win::KeyOpener& open = win::OpenKeyDirect);

// Deletes SOFTWARE\vendorKey\productKey with all beneath it; the vendor key stays. True when the
// record is gone or was never there; false when it could not be deleted, or when the product key
// is missing beneath an existing vendor key.
bool DeleteInstallRecord(const std::string& vendorKey, const std::string& productKey,
                         const win::KeyOpener& open = win::OpenKeyDirect);
