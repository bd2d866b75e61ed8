#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <mutex>

#include "cli/Cli.h"
#include "cli/Files.h"
#include "cli/Messages.h"
#include "files/WindowsFiles.h"
#include "text/FileMessages.h"
#include "win32/FileSystem.h"
#include "win32/Handles.h"
#include "win32/Text.h"

namespace cli {

namespace {

HANDLE HandleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

FileInfo FromHandle(HANDLE h) {
  FileInfo info;
  if (h == INVALID_HANDLE_VALUE) return info;
  info.exists = true;
  if (GetFileType(h) != FILE_TYPE_DISK) {  // console, pipe or device
    info.device = true;
    return info;
  }
  BY_HANDLE_FILE_INFORMATION data;
  if (!GetFileInformationByHandle(h, &data)) return info;
  info.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.regular = !info.folder;
  info.size = info.regular ? (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow : 0;
  info.volume = data.dwVolumeSerialNumber;
  info.index = (uint64_t{data.nFileIndexHigh} << 32) | data.nFileIndexLow;
  return info;
}

std::FILE* OpenStream(HANDLE h, int flags, const char* mode) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, mode);
  if (!f) _close(fd);
  return f;
}

// The temporary file of the run in progress, for Ctrl+C (the console calls its handler on a
// thread of its own). files::PendingTarget opens it with delete sharing, so deleting it there
// works at once.
std::mutex pendingLock;
std::wstring pendingPath;

BOOL WINAPI RemovePending(DWORD) {
  std::lock_guard<std::mutex> lock(pendingLock);
  if (!pendingPath.empty()) DeleteFileW(pendingPath.c_str());
  return FALSE;  // and let the process end as usual
}

void SetPending(const std::wstring& path) {
  static bool installed = SetConsoleCtrlHandler(RemovePending, TRUE);
  (void)installed;
  std::lock_guard<std::mutex> lock(pendingLock);
  pendingPath = path;
}

// A handle of the source's own, so that a reader thread left waiting on a pipe never reads from
// one that the run has closed meanwhile.
HANDLE Duplicate(HANDLE h) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return INVALID_HANDLE_VALUE;
  return copy;
}

// A file; the engine's file source on a handle it keeps.
class OwnFileSource : public records::Source {
 public:
  OwnFileSource(HANDLE handle, std::string name)
      : handle_(handle), source_(handle, std::move(name)) {}
  size_t Read(char* buffer, size_t size) override { return source_.Read(buffer, size); }

 private:
  win::File handle_;
  files::FileSource source_;
};

// A pipe or a console: a pipe whose writer has gone is the end of the text, not a failure.
class PipeSource : public records::Source {
 public:
  PipeSource(HANDLE handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  size_t Read(char* buffer, size_t size) override {
    DWORD got = 0;
    if (ReadFile(handle_.Get(), buffer, static_cast<DWORD>(std::min<size_t>(size, 1u << 30)), &got,
                 nullptr))
      return got;
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE) return 0;
    throw records::FileError(file_messages::ReadFailed(name_, win::ErrorText(error)));
  }

 private:
  win::File handle_;
  std::string name_;
};

}  // namespace

FileInfo Describe(std::FILE* stream) { return FromHandle(HandleOf(stream)); }

FileInfo Describe(const std::string& path) {
  win::File h(CreateFileW(win::Wide(path).c_str(), 0,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return FromHandle(h.Get());
}

std::FILE* OpenInput(const std::string& path) {
  HANDLE h = CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw Failure(kNoInput, messages::CannotOpen(path, win::ErrorText(GetLastError())));
  std::FILE* f = OpenStream(h, _O_RDONLY, "rb");
  if (!f) throw Failure(kNoInput, messages::CannotOpen(path, {}));
  return f;
}

std::FILE* OpenDevice(const std::string& path) {
  HANDLE h = CreateFileW(win::Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw Failure(kCannotCreate, messages::CannotOpenForWriting(path, win::ErrorText(GetLastError())));
  std::FILE* f = OpenStream(h, 0, "wb");
  if (!f) throw Failure(kCannotCreate, messages::CannotOpenForWriting(path, {}));
  return f;
}

std::unique_ptr<records::Source> Reader(std::FILE* stream, const std::string& name) {
  HANDLE h = HandleOf(stream);
  if (GetFileType(h) == FILE_TYPE_DISK) return std::make_unique<OwnFileSource>(Duplicate(h), name);
  return std::make_unique<PipeSource>(Duplicate(h), name);
}

std::unique_ptr<records::Sink> Writer(std::FILE* stream, const std::string& name) {
  return std::make_unique<files::FileSink>(HandleOf(stream), name);
}

void UseBinary(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool IsTerminal(std::FILE* stream) {
  DWORD mode;
  return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

void Print(std::FILE* stream, const std::string& text) {
  if (win::WriteConsoleText(HandleOf(stream), text)) return;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

struct PendingOutput::State {
  State(const std::string& target, HANDLE source)
      : pending(target, source, messages::kFileTexts), sink(pending.Handle(), target) {}
  files::PendingTarget pending;
  files::FileSink sink;
};

namespace {
// The window's errors in making the output, with quorlane-cli's exit codes: only a flush that
// failed is a failed write; the rest means the output cannot take its place.
[[noreturn]] void Rethrow(const files::OutputError& e) {
  throw Failure(e.step == files::OutputError::Step::kFlush ? kIoError : kCannotCreate, e.what());
}
}  // namespace

PendingOutput::PendingOutput(const std::string& target, std::FILE* source) {
  try {
    state_ = std::make_unique<State>(target, HandleOf(source));
  } catch (const files::OutputError& e) {
    Rethrow(e);
  }
  SetPending(state_->pending.WritingPath());
}

PendingOutput::~PendingOutput() {
  SetPending(L"");
  state_.reset();
}

records::Sink& PendingOutput::Sink() { return state_->sink; }

void PendingOutput::Commit(bool replace) {
  using Existing = files::PendingTarget::Existing;
  try {
    state_->pending.Commit(replace ? Existing::kReplace : Existing::kKeep);
  } catch (const files::OutputError& e) {
    SetPending(L"");
    Rethrow(e);
  }
  SetPending(L"");
}

}  // namespace cli
