#include "installer/FolderChecks.h"

#include <shlobj.h>

#include <algorithm>

#include "installer/FolderRights.h"
#include "installer/Product.h"
#include "installer/payload/PayloadCodes.h"
#include "win32/Handles.h"
#include "win32/Registry.h"
#include "win32/Security.h"
#include "win32/Text.h"

namespace install {

namespace {

DescriptorReader& Reader() {
  static DescriptorReader reader;
  return reader;
}

std::string Sddl(HANDLE folder, const std::wstring& path) {
  return Reader() ? Reader()(folder, path) : win::DescriptorSddl(folder);
}

std::string KnownFolder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, &path)) || !path) return "";
  std::string folder = win::Utf8(path);
  CoTaskMemFree(path);
  return folder;
}

// Names compared as the file system compares them.
bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

std::string ProgramFilesFolder() { return KnownFolder(FOLDERID_ProgramFiles); }

folder_place::Places MachinePlaces() {
  folder_place::Places places;
  std::wstring windows(MAX_PATH, L'\0');
  const UINT n = GetSystemWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
  if (n > 0 && n < windows.size()) places.windows = win::Utf8(windows.substr(0, n));
  places.programFiles = {KnownFolder(FOLDERID_ProgramFiles), KnownFolder(FOLDERID_ProgramFilesX86)};
  // A 32-bit process is not told the 64-bit folder by the shell; the system's own record is read
  // in the 64-bit view.
  win::Registry reg(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WOW64_64KEY);
  if (reg.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", false)) {
    for (const char* value : {"ProgramFilesDir", "ProgramFilesDir (x86)", "ProgramW6432Dir"}) {
      try {
        places.programFiles.push_back(reg.ReadString(value));
      } catch (const std::exception&) {
      }
    }
  }
  // Every file that goes into the folder: the program's, the installer's copy, the payload and its
  // temporary files, and the installer's copy renamed to wait for a restart.
  std::vector<std::wstring> names = {win::Wide(product::kPayloadFile), win::Wide(product::kUninstaller),
                                     payload::TempPrefix(4294967295ul) + L"4294967295" + payload::kTempSuffix,
                                     L"~Tamberly-4294967295-18446744073709551615.old"};
  for (const char* name : product::kProgramFiles) names.push_back(win::Wide(name));
  for (const std::wstring& name : names) places.longestFileName = std::max(places.longestFileName, name.size());
  return places;
}

folder_place::Check CheckFolderPath(const std::string& typed) {
  folder_place::Check check = folder_place::CheckProgramFolder(typed, MachinePlaces());
  if (!check.Ok()) return check;
  const std::wstring folder = win::Wide(check.folder);
  const std::wstring root = folder.substr(0, 3);
  if (GetDriveTypeW(root.c_str()) == DRIVE_REMOTE) {
    check.problem = folder_place::Check::Problem::NetworkPath;
    return check;
  }
  // Each folder that exists must be named by its own name: a short name would be stored, shown
  // and compared as typed, while the file system means another.
  std::wstring path = root;
  for (size_t at = 3; at < folder.size();) {
    size_t end = folder.find(L'\\', at);
    if (end == std::wstring::npos) end = folder.size();
    const std::wstring name = folder.substr(at, end - at);
    path += (path.back() == L'\\' ? L"" : L"\\") + name;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) break;  // from here on nothing exists yet
    FindClose(find);
    if (!SameName(found.cFileName, name) && SameName(found.cAlternateFileName, name)) {
      check.problem = folder_place::Check::Problem::ShortName;
      check.component = win::Utf8(name);
      return check;
    }
    at = end + 1;
  }
  return check;
}

std::string PathRefusal(const folder_place::Check& check, const std::string& typed) {
  return folder_place::ProblemText(check, typed, ProgramFilesFolder());
}

std::string RightsRefusal(const std::vector<HeldPathFolder>& held, bool programFolderExists,
                          const std::string& programFolder) {
  const std::vector<std::string> trusted = folder_rights::TrustedAccounts(win::ProcessAccountSid());
  auto refuse = [&](const folder_rights::Verdict& verdict, const std::wstring& path, bool above) {
    return folder_rights::RefusalText(verdict, win::AccountName(verdict.account), win::Utf8(path), above,
                                      programFolder, ProgramFilesFolder());
  };
  auto judge = [&](HANDLE handle, const std::wstring& path, bool isProgramFolder, bool isRoot) -> std::string {
    const std::string sddl = Sddl(handle, path);
    const auto descriptor = folder_rights::ParseSddl(sddl);
    const folder_rights::Verdict verdict =
        !descriptor ? folder_rights::Verdict{folder_rights::Verdict::Why::NoDacl, ""}
        : isProgramFolder ? folder_rights::JudgeProgramFolder(*descriptor, trusted)
                          : folder_rights::JudgeFolderAbove(*descriptor, trusted, isRoot);
    return verdict.Safe() ? "" : refuse(verdict, path, !isProgramFolder);
  };
  // The root is no link and cannot be swapped: opened here, only to be read. It is judged even
  // when nothing below it exists yet.
  const std::wstring wideFolder = win::Wide(programFolder);
  const std::wstring root = wideFolder.substr(0, wideFolder.find(L'\\') + 1);
  if (root.empty()) return folder_rights::RefusalText({folder_rights::Verdict::Why::NoDacl, ""}, "", programFolder,
                                                      false, programFolder, ProgramFilesFolder());
  const bool programFolderIsRoot = held.size() == 1 && SameName(root, held.front().path);
  if (!programFolderIsRoot) {
    win::File rootFolder(CreateFileW(root.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const std::string refusal = judge(rootFolder.Get(), root, false, true);
    if (!refusal.empty()) return refusal;
  }
  for (size_t i = 0; i < held.size(); ++i) {
    const bool isProgramFolder = programFolderExists && i + 1 == held.size();
    const std::string refusal = judge(held[i].handle, held[i].path, isProgramFolder, programFolderIsRoot);
    if (!refusal.empty()) return refusal;
  }
  return "";
}

void UseDescriptorReader(DescriptorReader reader) { Reader() = std::move(reader); }

}  // namespace install
