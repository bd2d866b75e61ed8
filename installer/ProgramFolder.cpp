#include "installer/ProgramFolder.h"

#include <sddl.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "installer/ModalWait.h"
#include "text/FileMessages.h"
#include "text/Paths.h"
#include "win32/FileSystem.h"
#include "win32/Text.h"

namespace install {

namespace {

// Traversal takes part in sharing, so this hold keeps others from opening the folder for
// deletion or renaming; reading the attributes alone would not. Others may still add, rename
// and delete files inside, as the payload must.
constexpr DWORD kHoldAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
constexpr DWORD kHoldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kAsItself = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring Child(const std::wstring& parent, const std::wstring& name) { return paths::Join(parent, name); }

// Splits a full path into its root (C:\ or \\server\share\) and the names of the folders below,
// as the system reads it: a slash separates.
bool Split(const std::string& path, std::wstring& root, std::vector<std::wstring>& names) {
  if (!paths::IsFullPath(path)) return false;
  paths::PathParts<std::wstring> parts = paths::Split(win::Wide(path), {.slashSeparates = true, .networkRoot = true});
  if (parts.root.empty()) return false;
  for (const std::wstring& name : parts.names)
    if (name == L"." || name == L"..") return false;  // the path would not say where it goes
  root = std::move(parts.root);
  names = std::move(parts.names);
  return true;
}

// The file named inside a folder: a read-only one is refused at once, as time will not change it.
bool RetryWhileHeld(const std::wstring& path, const std::function<bool()>& attempt) {
  return win::RetryWhileHeld(path, attempt, Pause);
}

}  // namespace

std::wstring FinalPath(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(n + 1);
  }
  // CreateProcess and the shell take the plain form more readily; a long path keeps its prefix.
  if (path.size() < MAX_PATH) {
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
    if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  }
  return path;
}

win::Local ProtectedFolderSecurity() {
  // Object and container inherit: the files and folders made inside get the same rights.
  // 0x1200a9 is read, execute and list (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE); P protects the
  // list from the parent's inheritable entries.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, &descriptor, nullptr))
    return win::Local();
  return win::Local(descriptor);
}

HeldFolder::Outcome HeldFolder::Open(const std::wstring& path, bool made) {
  Folder folder;
  folder.path = path;
  folder.made = made;
  folder.handle = win::File(CreateFileW(path.c_str(), kHoldAccess, kHoldSharing, nullptr, OPEN_EXISTING, kAsItself, nullptr));
  if (!folder.handle) {
    error_ = GetLastError();
    return Outcome::Failed;
  }
  if (!GetFileInformationByHandle(folder.handle.Get(), &folder.id)) {
    error_ = GetLastError();
    return Outcome::Failed;
  }
  folder.finalPath = FinalPath(folder.handle.Get());
  const std::wstring& parentFinal = held_.empty() ? rootFinal_ : held_.back().finalPath;
  const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
  // A link opened as itself says so in its attributes; where the file system follows a link all
  // the same, the folder's own name for itself tells that it lies elsewhere.
  if ((folder.id.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || folder.finalPath.empty() ||
      !SameText(folder.finalPath, Child(parentFinal, name))) {
    link_ = win::Utf8(path);
    return Outcome::Link;
  }
  if (!(folder.id.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error_ = ERROR_DIRECTORY;
    return Outcome::Failed;
  }
  held_.push_back(std::move(folder));
  return Outcome::Held;
}

HeldFolder::Outcome HeldFolder::Hold(const std::string& folder) {
  const Outcome outcome = HoldPath(folder);
  holding_ = outcome == Outcome::Held;
  return outcome;
}

HeldFolder::Outcome HeldFolder::HoldPath(const std::string& folder) {
  held_.clear();
  missing_.clear();
  link_.clear();
  std::vector<std::wstring> names;
  if (!Split(folder, root_, names)) {
    error_ = ERROR_BAD_PATHNAME;
    return Outcome::Failed;
  }
  win::File root(CreateFileW(root_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  rootFinal_ = root ? FinalPath(root.Get()) : std::wstring();
  if (rootFinal_.empty()) {
    error_ = GetLastError();
    return Outcome::Failed;
  }
  if (names.empty()) {  // a drive's root as the program folder: no link can stand in its place
    Folder whole;
    whole.path = root_;
    whole.finalPath = rootFinal_;
    whole.handle = win::File(CreateFileW(root_.c_str(), kHoldAccess, kHoldSharing, nullptr, OPEN_EXISTING, kAsItself, nullptr));
    if (!whole.handle || !GetFileInformationByHandle(whole.handle.Get(), &whole.id)) {
      error_ = GetLastError();
      return Outcome::Failed;
    }
    held_.push_back(std::move(whole));
    return Outcome::Held;
  }
  std::wstring path = root_;
  for (size_t i = 0; i < names.size(); ++i) {
    path = Child(path, names[i]);
    Outcome outcome = Open(path, false);
    if (outcome == Outcome::Held) continue;
    if (outcome == Outcome::Failed && win::IsMissing(error_)) {
      for (size_t j = i; j < names.size(); ++j) {
        missing_.push_back(path);
        if (j + 1 < names.size()) path = Child(path, names[j + 1]);
      }
      error_ = 0;
      return Outcome::Held;
    }
    return outcome;
  }
  return Outcome::Held;
}

bool HeldFolder::MakeMissing() {
  win::Local security = ProtectedFolderSecurity();
  if (!security) {
    error_ = GetLastError();
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security.Get(), FALSE};
  while (!missing_.empty()) {
    const std::wstring path = missing_.front();
    // One that somebody else made in the meantime is theirs: used as found, if it is no link.
    const bool made = CreateDirectoryW(path.c_str(), &attributes) != FALSE;
    if (!made && GetLastError() != ERROR_ALREADY_EXISTS) {
      error_ = GetLastError();
      return false;
    }
    if (Open(path, made) != Outcome::Held) return false;
    missing_.erase(missing_.begin());
  }
  return true;
}

bool HeldFolder::Complete() const { return !held_.empty() && missing_.empty(); }

bool HeldFolder::MadeProgramFolder() const { return Complete() && held_.back().made; }

namespace {

// Opens the file `name` of the held folder as itself for deletion or renaming; an empty handle,
// with the last error set, for anything that is no file lying in the folder under that name.
// `missing` tells that there was nothing of that name.
win::File OpenInside(const std::wstring& folderPath, const std::wstring& folderFinal, const std::wstring& name,
                     bool& missing, bool& isFolder) {
  missing = isFolder = false;
  win::File file(CreateFileW(Child(folderPath, name).c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    DWORD error = GetLastError();
    missing = win::IsMissing(error);
    SetLastError(error);
    return file;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.Get(), &info)) return win::File();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    isFolder = true;  // a folder of that name is not a program file
    return win::File();
  }
  // Only a file that lies in the held folder under this name; whatever a link led to stays.
  if (!SameText(FinalPath(file.Get()), Child(folderFinal, name))) {
    SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    return win::File();
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {  // refused at once: time will not change it
    SetLastError(ERROR_ACCESS_DENIED);
    return win::File();
  }
  return file;
}

}  // namespace

std::vector<HeldPathFolder> HeldFolder::Chain() const {
  std::vector<HeldPathFolder> chain;
  for (const Folder& folder : held_) chain.push_back({folder.handle.Get(), folder.path});
  return chain;
}

const std::wstring& HeldFolder::FinalPathOfProgramFolder() const {
  static const std::wstring none;
  return Complete() ? held_.back().finalPath : none;
}

std::string HeldFolder::PathOfProgramFolder() const { return Complete() ? win::Utf8(held_.back().path) : ""; }

namespace {

// A file of the held folder opened for reading, as itself, only when it lies there under its name.
win::File OpenToRead(const std::wstring& folderPath, const std::wstring& folderFinal, const std::wstring& name) {
  win::File file(CreateFileW(Child(folderPath, name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file || !GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
      !SameText(FinalPath(file.Get()), Child(folderFinal, name)))
    return win::File();
  return file;
}

}  // namespace

void HeldFolder::WriteNewFileInside(const std::string& name, std::string_view bytes) const {
  const std::string shown = win::Utf8(Child(Complete() ? held_.back().path : std::wstring(), win::Wide(name)));
  if (!Complete()) throw std::runtime_error(file_messages::UnableToCreate(shown));
  const Folder& folder = held_.back();
  const std::wstring path = Child(folder.path, win::Wide(name));
  win::File out(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!out) throw std::runtime_error(file_messages::UnableToCreate(shown));
  auto dispose = [&] {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(out.Get(), FileDispositionInfo, &gone, sizeof gone);
  };
  // Made by its path, the file could have landed wherever a link put in the folder's place
  // leads: it must be the held folder's own before it holds a byte.
  if (!SameText(FinalPath(out.Get()), Child(folder.finalPath, win::Wide(name)))) {
    dispose();
    throw std::runtime_error(file_messages::UnableToCreate(shown) + "\r\n" + win::ErrorText(ERROR_CANT_RESOLVE_FILENAME));
  }
  DWORD written = 0;
  if (!WriteFile(out.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    const DWORD error = written != bytes.size() && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
    dispose();  // a cut-off program must not stay behind
    throw std::runtime_error(file_messages::WriteFailed(shown, win::ErrorText(error)));
  }
}

bool HeldFolder::HasFileInside(const std::string& name) const {
  return Complete() && static_cast<bool>(OpenToRead(held_.back().path, held_.back().finalPath, win::Wide(name)));
}

std::optional<win::Sha256Digest> HeldFolder::DigestInside(const std::string& name) const {
  if (!Complete()) return std::nullopt;
  win::File file = OpenToRead(held_.back().path, held_.back().finalPath, win::Wide(name));
  return file ? win::Sha256OfFile(file.Get()) : std::nullopt;
}

uint64_t HeldFolder::SizeInside(const std::string& name) const {
  if (!Complete()) return 0;
  win::File file = OpenToRead(held_.back().path, held_.back().finalPath, win::Wide(name));
  LARGE_INTEGER size{};
  return file && GetFileSizeEx(file.Get(), &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

bool HeldFolder::DeleteFileInside(const std::string& name) const {
  if (!Complete()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const Folder& folder = held_.back();
  return RetryWhileHeld(Child(folder.path, win::Wide(name)), [&] {
    bool missing = false, isFolder = false;
    win::File file = OpenInside(folder.path, folder.finalPath, win::Wide(name), missing, isFolder);
    if (missing || isFolder) return true;  // nothing there is as deleted as can be
    if (!file) return false;
    FILE_DISPOSITION_INFO dispose{TRUE};
    return SetFileInformationByHandle(file.Get(), FileDispositionInfo, &dispose, sizeof dispose) != FALSE;
  });
}

bool HeldFolder::MoveFileOut(const std::string& name, const std::string& target) const {
  if (!Complete()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const Folder& folder = held_.back();
  bool missing = false, isFolder = false;
  win::File file = OpenInside(folder.path, folder.finalPath, win::Wide(name), missing, isFolder);
  if (!file) {
    if (isFolder) SetLastError(ERROR_DIRECTORY);
    return false;
  }
  // Without a root handle the new name is the file system's own full name of it (\??\C:\...).
  std::wstring to = win::Wide(target);
  to = to.compare(0, 2, L"\\\\") == 0 ? L"\\??\\UNC\\" + to.substr(2) : L"\\??\\" + to;
  // FILE_RENAME_INFO ends in the new name, of its length.
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (to.size() + 1) * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::copy(to.begin(), to.end(), rename->FileName);
  return SetFileInformationByHandle(file.Get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != FALSE;
}

bool HeldFolder::RemoveEmpty(Folder& folder) {
  folder.handle.Reset();
  return RetryWhileHeld(folder.path, [&] {
    win::File handle(CreateFileW(folder.path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, kAsItself, nullptr));
    if (!handle) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle.Get(), &info)) return false;
    // Let go for a moment, the folder could have been swapped: only the very one goes.
    if (!win::SameFile(info, folder.id) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      SetLastError(ERROR_CANT_RESOLVE_FILENAME);
      return false;
    }
    FILE_DISPOSITION_INFO dispose{TRUE};
    return SetFileInformationByHandle(handle.Get(), FileDispositionInfo, &dispose, sizeof dispose) != FALSE;
  });
}

bool HeldFolder::RemoveProgramFolder() {
  if (!Complete()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return RemoveEmpty(held_.back());
}

void HeldFolder::RemoveMadeFolders() {
  while (!held_.empty() && held_.back().made) {
    if (!RemoveEmpty(held_.back())) return;  // its parents are not empty either
    held_.pop_back();
  }
}

}  // namespace install
