#include "installer/Drives.h"

#include <windows.h>
#include <winnetwk.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "text/Paths.h"
#include "win32/App.h"
#include "win32/FileSystem.h"
#include "win32/Handles.h"
#include "win32/SystemLibrary.h"
#include "win32/Text.h"

namespace drives {

namespace {

// A drive without its medium (an empty CD or card reader) must answer with an error, not with
// the system's "insert a disk" box.
class QuietDriveErrors {
 public:
  QuietDriveErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS, &old_); }
  ~QuietDriveErrors() { SetThreadErrorMode(old_, nullptr); }
  QuietDriveErrors(const QuietDriveErrors&) = delete;
  QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

 private:
  DWORD old_ = 0;
};

std::string VolumeLabel(const std::string& root) {
  wchar_t label[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(win::Wide(root).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                             nullptr, 0))
    return "";
  return win::Utf8(label);
}

// mpr.dll is no KnownDLL: a static import would be looked for beside the program first, where
// whoever filled a Downloads folder could have put one. It is loaded from System32 alone, and only
// when a network drive is listed.
using GetConnection = DWORD(WINAPI*)(LPCWSTR, LPWSTR, LPDWORD);

GetConnection NetworkConnections() {
  static const GetConnection function = win::SystemLibraryFunction<GetConnection>(L"mpr.dll", "WNetGetConnectionW");
  return function;
}

// Empty when the system cannot say (the line then shows the letter alone).
std::string RemoteName(char letter) {
  const GetConnection getConnection = NetworkConnections();
  if (!getConnection) return "";
  std::wstring local = win::Wide(std::string(1, letter) + ":");
  std::wstring remote(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(remote.size());
    DWORD result = getConnection(local.c_str(), remote.data(), &size);
    if (result == ERROR_MORE_DATA && size > remote.size()) {
      remote.resize(size);
      continue;
    }
    if (result != NO_ERROR) return "";
    return win::Utf8(remote.c_str());
  }
}

// Drive letter in upper case, no trailing backslash but that of a root: the form in which the
// folder list shows and compares folders.
std::string Normal(std::string path) {
  if (path.size() >= 2 && path[1] == ':')
    path[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  return paths::TrimTrailingSeparators(std::move(path));
}

std::string FullPath(const std::wstring& path) {
  const std::wstring full = win::FullPath(path);
  if (full.empty()) throw std::runtime_error(win::ErrorText(GetLastError()));
  return Normal(win::Utf8(full));
}

// Short (8.3) names and the case of letters must not hide that a folder lies inside another.
std::wstring LongPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetLongPathNameW(path.c_str(), full.data(), static_cast<DWORD>(full.size()));
    if (n == 0) return path;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

bool Inside(std::wstring folder, std::wstring outer) {
  outer = paths::TrimTrailingSeparators(std::move(outer));  // a root keeps its backslash
  if (outer.empty() || folder.size() < outer.size()) return false;
  if (folder.size() > outer.size() && outer.back() != L'\\' && folder[outer.size()] != L'\\') return false;
  return CompareStringOrdinal(folder.data(), static_cast<int>(outer.size()), outer.data(),
                              static_cast<int>(outer.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::string Root(char letter) { return std::string(1, letter) + ":\\"; }

unsigned DriveType(const std::string& root) { return GetDriveTypeW(win::Wide(root).c_str()); }

std::vector<Drive> ListDrives() {
  QuietDriveErrors quiet;
  std::vector<Drive> list;
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const char letter = static_cast<char>('a' + i);
    const std::string root = Root(letter);
    const unsigned type = DriveType(root);
    if (type < DRIVE_REMOVABLE || type > DRIVE_RAMDISK) continue;  // unknown, or no root folder
    const auto kind = static_cast<folder_rules::DriveKind>(type);
    std::string name;
    if (kind == folder_rules::DriveKind::Remote)
      name = RemoteName(letter);
    else if (kind != folder_rules::DriveKind::Removable)
      name = VolumeLabel(root);
    list.push_back({letter, kind, folder_rules::DriveLine(letter, kind, name)});
  }
  return list;
}

bool FreeMegabytes(const std::string& root, uint32_t* megabytes) {
  QuietDriveErrors quiet;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!GetDiskFreeSpaceW(win::Wide(root).c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                         &totalClusters))
    return false;
  *megabytes = folder_rules::FreeMegabytes(sectorsPerCluster, bytesPerSector, freeClusters);
  return true;
}

std::vector<std::string> Subfolders(const std::string& folder) {
  QuietDriveErrors quiet;
  const std::string pattern = paths::Join(folder.empty() ? "\\" : folder, "*");
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  win::Find find(FindFirstFileExW(win::Wide(pattern).c_str(), FindExInfoBasic, &found,
                                  FindExSearchLimitToDirectories, nullptr, 0));
  if (!find) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return names;  // an empty drive root
    throw std::runtime_error(folder + ": " + win::ErrorText(error));
  }
  do {
    const DWORD attributes = found.dwFileAttributes;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    names.push_back(win::Utf8(name));
  } while (FindNextFileW(find.Get(), &found));
  return names;
}

std::string DriveCurrentFolder(char letter) { return FullPath(win::Wide(std::string(1, letter) + ":")); }

std::string CurrentFolder() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(n, L'\0');
  n = GetCurrentDirectoryW(n, folder.data());
  folder.resize(n);
  return Normal(win::Utf8(folder));
}

std::string StartFolder() {
  const std::string current = CurrentFolder();
  std::wstring windows(MAX_PATH, L'\0');
  const UINT n = GetSystemWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
  if (n == 0 || n >= windows.size()) return current;
  windows.resize(n);
  if (!Inside(LongPath(win::Wide(current)), LongPath(windows))) return current;
  std::wstring program = LongPath(win::Wide(win::Application::ExeName()));
  program.erase(std::min(program.find_last_of(L'\\'), program.size()));
  if (program.size() == 2) program += L'\\';  // a drive's root keeps its backslash
  return Normal(win::Utf8(program));
}

}  // namespace drives
