#include "Drives.h"

#include <windows.h>
#include <winnetwk.h>

#include <cctype>
#include <stdexcept>

#include "Handles.h"
#include "Text.h"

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

std::string RemoteName(char letter) {
  std::wstring local = win::Wide(std::string(1, letter) + ":");
  std::wstring remote(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(remote.size());
    DWORD result = WNetGetConnectionW(local.c_str(), remote.data(), &size);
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
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

std::string FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) throw std::runtime_error(win::ErrorText(GetLastError()));
    if (n < full.size()) {
      full.resize(n);
      return Normal(win::Utf8(full));
    }
    full.resize(n);
  }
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
    const auto kind = static_cast<getdir::DriveKind>(type);
    std::string name;
    if (kind == getdir::DriveKind::Remote)
      name = RemoteName(letter);
    else if (kind != getdir::DriveKind::Removable)
      name = VolumeLabel(root);
    list.push_back({letter, kind, getdir::DriveLine(letter, kind, name)});
  }
  return list;
}

bool FreeMegabytes(const std::string& root, uint32_t* megabytes) {
  QuietDriveErrors quiet;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!GetDiskFreeSpaceW(win::Wide(root).c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                         &totalClusters))
    return false;
  *megabytes = getdir::FreeMegabytes(sectorsPerCluster, bytesPerSector, freeClusters);
  return true;
}

std::vector<std::string> Subfolders(const std::string& folder) {
  QuietDriveErrors quiet;
  std::string pattern = folder;
  if (pattern.empty() || pattern.back() != '\\') pattern += "\\";
  pattern += "*";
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

}  // namespace drives
