#include "files/WindowsFiles.h"

#include "win32/Busy.h"
#include "win32/FileSystem.h"
#include "win32/Text.h"

#include <aclapi.h>

#include <algorithm>
#include <cwchar>

namespace files {

namespace {
constexpr size_t kMaxRequest = 1u << 30;  // one ReadFile or WriteFile takes a 32-bit count

records::FileError ReadError(const std::string& path, DWORD code) {
  return records::FileError(file_messages::ReadFailed(path, win::ErrorText(code)));
}

records::FileError WriteError(const std::string& path, DWORD code) {
  return records::FileError(file_messages::WriteFailed(path, win::ErrorText(code)));
}

// The folder part of a full path, with its trailing separator; empty when the path names no file.
std::wstring FolderOf(const std::wstring& path) {
  const std::wstring full = win::FullPath(path);
  const size_t name = full.find_last_of(L'\\') + 1;  // a full path has its root's backslash
  if (full.empty() || name == 0 || name == full.size()) return {};
  return full.substr(0, name);
}

// The attributes that say how a file is to be treated, which a replacement keeps; read-only
// targets are refused before this.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Who may read and change the target: its DACL, and whether it takes entries from its folder.
// Empty where the file system keeps none (FAT) or it cannot be read.
struct TargetRights {
  win::Local descriptor;
  PACL dacl = nullptr;
  bool isProtected = false;
};

TargetRights ReadRights(const std::wstring& target) {
  TargetRights rights;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &rights.dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return {};
  rights.descriptor = win::Local(descriptor);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  rights.isProtected = GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED);
  return rights;
}

// Gives the new file the target's DACL. Entries that the target had from its folder come from
// the same folder again; the target's own ones are copied. The file's owner stays its writer's:
// only a privilege could give it to another.
DWORD CopyRights(HANDLE file, const TargetRights& rights) {
  if (!rights.descriptor || !rights.dacl) return ERROR_SUCCESS;
  const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | (rights.isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                                    : UNPROTECTED_DACL_SECURITY_INFORMATION);
  return SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, rights.dacl, nullptr);
}
}  // namespace

win::File OpenSource(const std::string& path, const file_messages::FileTexts& texts) {
  // Read once from start to end: the system's cache reads ahead further and keeps less behind.
  win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) throw records::FileError(texts.cannotOpen(path, win::ErrorText(GetLastError())));
  return file;
}

uint64_t FileSize(HANDLE file, const std::string& path) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) throw ReadError(path, GetLastError());
  return static_cast<uint64_t>(size.QuadPart);
}

void PendingTarget::Fail(OutputError::Step step, file_messages::FileTexts::Text text, unsigned long code) {
  Discard();
  throw OutputError(step, text(target_, code ? win::ErrorText(code) : std::string()));
}

PendingTarget::PendingTarget(const std::string& targetPath, HANDLE source, const file_messages::FileTexts& texts)
    : target_(targetPath), texts_(texts) {
  using Step = OutputError::Step;
  const std::wstring target = win::Wide(targetPath);
  {
    // Asking for the attributes only, which no share mode refuses: the source is open already.
    win::File existing(CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (existing && win::SameFile(existing.Get(), source)) Fail(Step::kCreate, texts_.cannotCreate, 0);
    inPlace_ = existing && GetFileType(existing.Get()) != FILE_TYPE_DISK;
  }
  const DWORD attributes = inPlace_ ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
      Fail(Step::kCreate, texts_.cannotCreate, ERROR_ACCESS_DENIED);
    // A target that another program holds, or that may not be replaced, is refused now rather
    // than after the whole output has been written.
    win::File probe;
    if (!win::RetryWhileBusy([&] {
          probe.Reset(CreateFileW(target.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
          return static_cast<bool>(probe);
        }))
      Fail(Step::kCreate, texts_.cannotCreate, GetLastError());
  }
  if (inPlace_) {
    file_.Reset(CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) Fail(Step::kCreate, texts_.cannotCreate, GetLastError());
    writing_ = target;
    return;
  }
  const std::wstring folder = FolderOf(target);
  if (folder.empty()) Fail(Step::kCreate, texts_.cannotCreate, ERROR_PATH_NOT_FOUND);
  // The replacement keeps who may read the target and how it is shown: a private file must not
  // come out readable by everybody, a hidden one visible.
  const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
  const DWORD kept = replacing ? attributes & kKeptAttributes : 0;
  const TargetRights rights = replacing ? ReadRights(target) : TargetRights();
  static unsigned counter = 0;
  DWORD code = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    wchar_t name[64];
    std::swprintf(name, 64, L"~Quorlane-%lx-%x.tmp", GetCurrentProcessId(), ++counter);
    std::wstring path = folder + name;
    // Delete sharing lets quorlane-cli.exe's Ctrl+C handler, on a thread of its own, remove the
    // file at once; no one else may read or write it while it is written.
    file_.Reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC, FILE_SHARE_DELETE,
                            nullptr, CREATE_NEW, kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) {
      writing_ = std::move(path);
      if (const DWORD refused = CopyRights(file_.Get(), rights)) Fail(Step::kCreate, texts_.cannotCreate, refused);
      return;
    }
    code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
  }
  Fail(Step::kCreate, texts_.cannotCreate, code);
}

PendingTarget::~PendingTarget() {
  if (!done_) Discard();
}

void PendingTarget::Discard() {
  done_ = true;
  file_.Reset();
  if (!inPlace_ && !writing_.empty()) DeleteFileW(writing_.c_str());
}

void PendingTarget::Commit(Existing existing) {
  using Step = OutputError::Step;
  if (inPlace_) {
    done_ = true;
    file_.Reset();
    return;
  }
  if (!FlushFileBuffers(file_.Get())) {
    const DWORD code = GetLastError();
    Discard();
    throw OutputError(Step::kFlush, file_messages::WriteFailed(target_, win::ErrorText(code)));
  }
  file_.Reset();
  const std::wstring target = win::Wide(target_);
  const DWORD replace = existing == Existing::kReplace ? MOVEFILE_REPLACE_EXISTING : 0;
  if (!win::RetryWhileBusy(
          [&] { return MoveFileExW(writing_.c_str(), target.c_str(), replace | MOVEFILE_WRITE_THROUGH) != FALSE; })) {
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) Fail(Step::kAppeared, texts_.appeared, code);
    Fail(Step::kReplace, texts_.cannotReplace, code);
  }
  done_ = true;
}

size_t FileSource::Read(char* buffer, size_t size) {
  DWORD got = 0;
  if (!ReadFile(file_, buffer, static_cast<DWORD>(std::min(size, kMaxRequest)), &got, nullptr))
    throw ReadError(path_, GetLastError());
  return got;
}

FileInput::FileInput(HANDLE file, std::string path)
    : file_(file), path_(std::move(path)), size_(FileSize(file_, path_)) {}

void FileInput::ReadAt(uint64_t offset, char* buffer, size_t size) {
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(file_, buffer, static_cast<DWORD>(std::min(size, kMaxRequest)), &got, &at))
      throw ReadError(path_, GetLastError());
    if (got == 0) throw ReadError(path_, ERROR_HANDLE_EOF);  // the file shrank meanwhile
    buffer += got;
    offset += got;
    size -= got;
  }
}

void FileSink::Write(const char* data, size_t size) {
  while (size > 0) {
    DWORD put = 0;
    DWORD request = static_cast<DWORD>(std::min(size, kMaxRequest));
    BOOL ok = WriteFile(file_, data, request, &put, nullptr);
    DWORD code = ok ? ERROR_DISK_FULL : GetLastError();  // a short write is a full disk
    if (!ok || put == 0) throw WriteError(path_, code);
    data += put;
    size -= put;
  }
}

}  // namespace files
