#include "Files.h"

#include "Text.h"

#include <algorithm>
#include <cwchar>

namespace files {

namespace {
constexpr size_t kMaxRequest = 1u << 30;  // one ReadFile or WriteFile takes a 32-bit count
// A virus scanner or an indexer often opens a file that was just written or renamed, for a moment.
constexpr int kBusyTries = 10;
constexpr DWORD kBusyWaitMs = 200;

records::FileError ReadError(const std::string& path, DWORD code) {
  return records::FileError("Ошибка чтения файла \"" + path + "\": " + win::ErrorText(code));
}

records::FileError WriteError(const std::string& path, DWORD code) {
  return records::FileError("Ошибка записи в файл \"" + path + "\": " + win::ErrorText(code));
}

records::FileError CreateError(const std::string& path) {
  return records::FileError("Unable to create file \"" + path + "\"");
}

bool Busy(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
}

// Calls attempt until it succeeds or fails for another reason than a file held for a moment.
template <typename F>
bool RetryWhileBusy(F&& attempt) {
  for (int i = 0;; ++i) {
    if (attempt()) return true;
    if (i + 1 == kBusyTries || !Busy(GetLastError())) return false;
    Sleep(kBusyWaitMs);
  }
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// The folder part of a full path, with its trailing separator; empty when the path names no file.
std::wstring FolderOf(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  wchar_t* name = nullptr;
  DWORD got = GetFullPathNameW(path.c_str(), size, full.data(), &name);
  if (got == 0 || got >= size || !name || !*name) return {};
  return full.substr(0, static_cast<size_t>(name - full.data()));
}
}  // namespace

win::File OpenSource(const std::string& path) {
  win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw records::FileError("Unable to open file \"" + path + "\"");
  return file;
}

uint64_t FileSize(HANDLE file, const std::string& path) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) throw ReadError(path, GetLastError());
  return static_cast<uint64_t>(size.QuadPart);
}

PendingTarget::PendingTarget(const std::string& targetPath, HANDLE source) : target_(targetPath) {
  const std::wstring target = win::Wide(targetPath);
  {
    // Asking for the attributes only, which no share mode refuses: the source is open already.
    win::File existing(CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (existing && SameFile(existing.Get(), source)) throw CreateError(target_);
    inPlace_ = existing && GetFileType(existing.Get()) != FILE_TYPE_DISK;
  }
  const DWORD attributes = inPlace_ ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) throw CreateError(target_);
    // A target that another program holds, or that may not be replaced, is refused now rather
    // than after the whole output has been written.
    win::File probe;
    if (!RetryWhileBusy([&] {
          probe.Reset(CreateFileW(target.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
          return static_cast<bool>(probe);
        }))
      throw CreateError(target_);
  }
  if (inPlace_) {
    writing_ = target;
    file_.Reset(CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) throw CreateError(target_);
    return;
  }
  const std::wstring folder = FolderOf(target);
  if (folder.empty()) throw CreateError(target_);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    wchar_t name[64];
    std::swprintf(name, 64, L"~Quorlane-%lx-%x.tmp", GetCurrentProcessId(), ++counter);
    std::wstring path = folder + name;
    file_.Reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) {
      writing_ = std::move(path);
      return;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
  }
  throw CreateError(target_);
}

PendingTarget::~PendingTarget() {
  if (!done_) Discard();
}

void PendingTarget::Discard() {
  done_ = true;
  file_.Reset();
  if (!inPlace_ && !writing_.empty()) DeleteFileW(writing_.c_str());
}

void PendingTarget::Commit() {
  if (inPlace_) {
    done_ = true;
    file_.Reset();
    return;
  }
  if (!FlushFileBuffers(file_.Get())) {
    const DWORD code = GetLastError();
    Discard();
    throw WriteError(target_, code);
  }
  file_.Reset();
  const std::wstring target = win::Wide(target_);
  if (!RetryWhileBusy([&] {
        return MoveFileExW(writing_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
               FALSE;
      })) {
    Discard();
    throw CreateError(target_);
  }
  done_ = true;
}

size_t FileSource::Read(char* buffer, size_t size) {
  DWORD got = 0;
  if (!ReadFile(file_, buffer, static_cast<DWORD>(std::min(size, kMaxRequest)), &got, nullptr))
    throw ReadError(path_, GetLastError());
  return got;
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
