// Who besides the administrators could change a folder, judged from its security descriptor in
// SDDL, the text form in which Windows hands a descriptor out
// (ConvertSecurityDescriptorToStringSecurityDescriptorW). Plain C++: the Windows side reads the
// descriptor through the handle it holds and passes the text in.
//
// An elevated program started from a folder runs whatever lies in it. So the program folder may
// let nobody but the trusted accounts write in it, delete it or a file in it, or change its rights
// or owner; a folder above it may let nobody else delete it, delete or rename what is in it, or
// change its rights or owner (making a folder beside ours there is harmless).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folder_rights {

// Access rights as NTFS defines them for a folder.
inline constexpr uint32_t kListFolder = 0x1, kAddFile = 0x2, kAddFolder = 0x4, kReadEa = 0x8, kWriteEa = 0x10,
                          kTraverse = 0x20, kDeleteChild = 0x40, kReadAttributes = 0x80, kWriteAttributes = 0x100;
inline constexpr uint32_t kDelete = 0x10000, kReadControl = 0x20000, kWriteDac = 0x40000, kWriteOwner = 0x80000,
                          kSynchronize = 0x100000;
inline constexpr uint32_t kGenericAll = 0x10000000, kGenericExecute = 0x20000000, kGenericWrite = 0x40000000,
                          kGenericRead = 0x80000000;

// One access control entry, its SID spelled out (S-1-...) where SDDL gave a well-known alias.
struct Ace {
  enum class Kind { Allow, Deny, Other };  // Other: audit, alarm, label and the like
  Kind kind = Kind::Other;
  bool inheritOnly = false;  // IO: for what is made inside, not for the folder itself
  uint32_t mask = 0;         // as written: generic rights not yet mapped
  std::string sid;
};

struct Descriptor {
  std::string owner;             // empty when the text has none
  bool hasDacl = false;
  bool nullDacl = false;         // D:NO_ACCESS_CONTROL: everybody may do everything
  std::vector<Ace> dacl;
};

// Reads an SDDL text; nullopt (with `error` set when given) for a text that is not SDDL.
std::optional<Descriptor> ParseSddl(const std::string& sddl, std::string* error = nullptr);

// The rights that generic ones stand for on a file or folder, the others kept.
uint32_t MapGenericRights(uint32_t mask);

// The SIDs of the accounts that Windows treats as its own: Administrators, SYSTEM and
// TrustedInstaller, with the account that runs the installation (its SID, S-1-...).
std::vector<std::string> TrustedAccounts(const std::string& runningAccount);

struct Verdict {
  enum class Why {
    None,           // safe
    NoDacl,         // no DACL in the descriptor: nothing says who may do what
    Owner,          // owned by another account, which may always change the rights
    ChangesRights,  // another account may change the rights or the owner
    Deletes,        // another account may delete or rename the folder or what is in it
    Writes,         // another account may put files or folders into it, or change them
  };
  Why why = Why::None;
  std::string account;  // the SID that the verdict names, when it names one
  bool Safe() const { return why == Why::None; }
};

// The program folder: owned by one of the trusted, and no entry that applies to it lets anybody
// else write in it, delete it or a child, or change its rights or owner.
Verdict JudgeProgramFolder(const Descriptor& descriptor, const std::vector<std::string>& trusted);
// A folder above the program folder, up to the drive's root. A root can be neither deleted nor
// renamed, so the right to delete it is harmless there.
Verdict JudgeFolderAbove(const Descriptor& descriptor, const std::vector<std::string>& trusted, bool isRoot);

// The refusal shown for a folder that fails: it names the folder, says why (the account by the
// name that Windows gives it) and where to choose instead. `above` when the folder is one above
// the program folder `programFolder`.
std::string RefusalText(const Verdict& verdict, const std::string& accountName, const std::string& folder,
                        bool above, const std::string& programFolder, const std::string& programFiles);

}  // namespace folder_rights
