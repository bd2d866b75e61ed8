#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cli/Cli.h"
#include "cli/Files.h"
#include "cli/Messages.h"
#include "text/FileMessages.h"

namespace cli {

namespace {

FileInfo FromStat(const struct stat& st) {
  FileInfo info;
  info.exists = true;
  info.regular = S_ISREG(st.st_mode);
  info.folder = S_ISDIR(st.st_mode);
  info.device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  info.size = info.regular ? static_cast<uint64_t>(st.st_size) : 0;
  info.volume = static_cast<uint64_t>(st.st_dev);
  info.index = static_cast<uint64_t>(st.st_ino);
  return info;
}

// The temporary file of the run in progress, for the signal handler (one conversion at a time).
char pendingPath[PATH_MAX + 1];

void RemovePending(int signal) {
  if (pendingPath[0]) unlink(pendingPath);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void RemovePendingOnSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, RemovePending);
}

// A descriptor of its own, so that a reader thread left waiting on a pipe never reads from one
// that the run has closed meanwhile.
class DescriptorSource : public records::Source {
 public:
  DescriptorSource(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~DescriptorSource() override {
    if (fd_ >= 0) close(fd_);
  }
  size_t Read(char* buffer, size_t size) override {
    if (fd_ < 0) Fail(EBADF);
    for (;;) {
      ssize_t got = read(fd_, buffer, std::min<size_t>(size, SSIZE_MAX));
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) Fail(errno);
    }
  }

 private:
  [[noreturn]] void Fail(int error) const {
    throw records::FileError(file_messages::ReadFailed(name_, std::strerror(error)));
  }

  int fd_;
  std::string name_;
};

// A file read by offset, on a descriptor of its own.
class DescriptorInput : public zip::Input {
 public:
  DescriptorInput(int fd, std::string name, uint64_t size) : fd_(fd), name_(std::move(name)), size_(size) {}
  ~DescriptorInput() override {
    if (fd_ >= 0) close(fd_);
  }
  uint64_t Size() const override { return size_; }
  void ReadAt(uint64_t offset, char* buffer, size_t size) override {
    while (size > 0) {
      const ssize_t got = pread(fd_, buffer, std::min<size_t>(size, SSIZE_MAX), static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0)  // an end before the size the file had: it shrank meanwhile
        throw records::FileError(file_messages::ReadFailed(name_, std::strerror(got < 0 ? errno : EIO)));
      buffer += got;
      offset += static_cast<uint64_t>(got);
      size -= static_cast<size_t>(got);
    }
  }

 private:
  int fd_;
  std::string name_;
  uint64_t size_;
};

// Writes straight into a descriptor it does not own: with no buffer of its own, nothing is left
// to flush, and a write that fails is met where it happens.
class DescriptorSink : public records::Sink {
 public:
  DescriptorSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void Write(const char* data, size_t size) override {
    while (size > 0) {
      ssize_t put = write(fd_, data, std::min<size_t>(size, SSIZE_MAX));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) throw records::FileError(file_messages::WriteFailed(name_, std::strerror(put < 0 ? errno : ENOSPC)));
      data += put;
      size -= static_cast<size_t>(put);
    }
  }

 private:
  int fd_;
  std::string name_;
};

}  // namespace

FileInfo Describe(std::FILE* stream) {
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) return {};
  return FromStat(st);
}

FileInfo Describe(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    FileInfo info;
    info.exists = lstat(path.c_str(), &st) == 0;  // a dangling link still takes the name
    return info;
  }
  return FromStat(st);
}

std::FILE* OpenInput(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw Failure(kNoInput, messages::CannotOpen(path, std::strerror(errno)));
  return f;
}

std::FILE* OpenDevice(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw Failure(kCannotCreate, messages::CannotOpenForWriting(path, std::strerror(errno)));
  return f;
}

std::unique_ptr<zip::Input> RandomAccess(std::FILE* stream, const std::string& name) {
  return std::make_unique<DescriptorInput>(fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0), name, Describe(stream).size);
}

void Rewind(std::FILE* stream) { lseek(fileno(stream), 0, SEEK_SET); }

std::unique_ptr<records::Source> Reader(std::FILE* stream, const std::string& name) {
  return std::make_unique<DescriptorSource>(fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0), name);
}

std::unique_ptr<records::Sink> Writer(std::FILE* stream, const std::string& name) {
  return std::make_unique<DescriptorSink>(fileno(stream), name);
}

void UseBinary(std::FILE*) {}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

struct PendingOutput::State {
  std::string target;  // the name the output takes: a link there is replaced, not written through
  std::string temp;
  int fd = -1;
  std::unique_ptr<DescriptorSink> sink;
};

// The source is never the target here: Cli.cpp has compared them before, and the temporary file
// is new. Kept for the interface's sake, which Windows needs.
PendingOutput::PendingOutput(const std::string& target, std::FILE*) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.target = target;
  size_t slash = s.target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : s.target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? s.target : s.target.substr(slash + 1);
  std::string pattern = folder + "." + name + ".XXXXXX";
  if (pattern.size() > PATH_MAX) throw Failure(kCannotCreate, messages::CannotCreate(target, std::strerror(ENAMETOOLONG)));
  RemovePendingOnSignals();
  s.fd = mkstemp(pattern.data());
  if (s.fd < 0) throw Failure(kCannotCreate, messages::CannotCreate(target, std::strerror(errno)));
  s.temp = pattern;
  std::strcpy(pendingPath, s.temp.c_str());
  // The file it replaces keeps who may read it: a private file stays private. Its owner and
  // group too, where this user may give them (root may; others keep their own). A link at the
  // name, or no file, gives a new file's usual mode (mkstemp makes it private).
  struct stat replaced;
  if (lstat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
    // Root may give both; another user only a group it is in, or else the file stays its own.
    if (fchown(s.fd, replaced.st_uid, replaced.st_gid) != 0 &&
        fchown(s.fd, static_cast<uid_t>(-1), replaced.st_gid) != 0)
      errno = 0;
    fchmod(s.fd, replaced.st_mode & 0777);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(s.fd, 0666 & ~mask);
  }
  s.sink = std::make_unique<DescriptorSink>(s.fd, target);
}

PendingOutput::~PendingOutput() {
  if (state_->fd >= 0) close(state_->fd);
  if (!state_->temp.empty()) unlink(state_->temp.c_str());
  pendingPath[0] = 0;
}

records::Sink& PendingOutput::Sink() { return *state_->sink; }

void PendingOutput::Commit(bool replace) {
  State& s = *state_;
  const int fd = s.fd;
  s.fd = -1;
  if (close(fd) != 0) throw Failure(kIoError, file_messages::WriteFailed(s.target, std::strerror(errno)));
  int r;
  if (replace) {
    r = rename(s.temp.c_str(), s.target.c_str());
  } else {
    r = renameat2(AT_FDCWD, s.temp.c_str(), AT_FDCWD, s.target.c_str(), RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {  // a file system without it
      r = link(s.temp.c_str(), s.target.c_str());
      if (r == 0) unlink(s.temp.c_str());
    }
  }
  if (r != 0) {
    const int error = errno;
    if (error == EEXIST) throw Failure(kCannotCreate, messages::Appeared(s.target, {}));
    throw Failure(kCannotCreate, messages::CannotReplace(s.target, std::strerror(error)));
  }
  s.temp.clear();
  pendingPath[0] = 0;
}

}  // namespace cli
