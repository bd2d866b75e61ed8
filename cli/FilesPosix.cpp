#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Cli.h"
#include "Files.h"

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

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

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
    throw records::FileError("Ошибка чтения файла " + Quoted(name_) + ": " + std::strerror(error));
  }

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
  if (!f)
    throw Failure(kNoInput, "Не удалось открыть файл " + Quoted(path) + ": " + std::strerror(errno));
  return f;
}

std::FILE* OpenDevice(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    throw Failure(kCannotCreate,
                  "Не удалось открыть для записи " + Quoted(path) + ": " + std::strerror(errno));
  return f;
}

std::unique_ptr<records::Source> Reader(std::FILE* stream, const std::string& name) {
  return std::make_unique<DescriptorSource>(fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0), name);
}

std::unique_ptr<records::Sink> Writer(std::FILE* stream, const std::string& name) {
  return std::make_unique<records::StreamSink>(stream, name);
}

const size_t kReadAheadBlocks = 3;

void UseBinary(std::FILE*) {}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

PendingFile::PendingFile(const std::string& target) : target_(target) {
  // A link is followed: its file gets the output, the link stays.
  struct stat st;
  char resolved[PATH_MAX];
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(target.c_str(), resolved))
    target_ = resolved;
  size_t slash = target_.rfind('/');
  std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string pattern = folder + "." + name + ".XXXXXX";
  if (pattern.size() > PATH_MAX)
    throw Failure(kCannotCreate, "Не удалось создать файл " + Quoted(target) + ": " +
                                     std::strerror(ENAMETOOLONG));
  RemovePendingOnSignals();
  int fd = mkstemp(pattern.data());
  if (fd < 0)
    throw Failure(kCannotCreate,
                  "Не удалось создать файл " + Quoted(target) + ": " + std::strerror(errno));
  temp_ = pattern;
  std::strcpy(pendingPath, temp_.c_str());
  mode_t mask = umask(0);  // mkstemp makes the file private; the output gets the usual mode
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    int error = errno;
    close(fd);
    unlink(temp_.c_str());
    pendingPath[0] = 0;
    throw Failure(kCannotCreate, "Не удалось создать файл " + Quoted(target) + ": " + std::strerror(error));
  }
}

PendingFile::~PendingFile() {
  if (file_) std::fclose(file_);
  if (!temp_.empty()) unlink(temp_.c_str());
  pendingPath[0] = 0;
}

void PendingFile::Commit(bool replace) {
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0)
    throw Failure(kIoError, "Ошибка записи в файл " + Quoted(target_) + ": " + std::strerror(errno));
  int r;
  if (replace) {
    r = rename(temp_.c_str(), target_.c_str());
  } else {
    r = renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {  // a file system without it
      r = link(temp_.c_str(), target_.c_str());
      if (r == 0) unlink(temp_.c_str());
    }
  }
  if (r != 0) {
    if (errno == EEXIST)
      throw Failure(kCannotCreate, "Файл " + Quoted(target_) +
                                       " появился во время работы; он не заменён (--force заменит)");
    throw Failure(kCannotCreate,
                  "Не удалось записать файл " + Quoted(target_) + ": " + std::strerror(errno));
  }
  temp_.clear();
  pendingPath[0] = 0;
}

}  // namespace cli
