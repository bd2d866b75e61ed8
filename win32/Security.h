// Who owns an object and who may do what with it, as Windows itself writes it down (SDDL), and
// the accounts' SIDs and names. UTF-8.
#pragma once

#include <windows.h>

#include <string>

namespace win {

// The owner and the DACL of an open file or folder (the handle needs READ_CONTROL), as SDDL.
// Empty when they cannot be read.
std::string DescriptorSddl(HANDLE object);

// The SID (S-1-...) of the account this process runs as. Empty when it cannot be had.
std::string ProcessAccountSid();

// An account's name as Windows shows it (BUILTIN\Users, NT AUTHORITY\Authenticated Users) for a
// SID as text; empty when Windows knows none.
std::string AccountName(const std::string& sid);

}  // namespace win
