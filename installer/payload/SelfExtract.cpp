// The payload program: unpacks the archive appended to its own file into the current folder
// without asking anything. The whole archive and every name are checked before the first file
// is written, and each file takes its name only once it is complete, so a failure never leaves
// a half-written program file behind. The exit code says what went wrong (PayloadCodes.h).
#include "installer/payload/PayloadCodes.h"
#include "installer/payload/Zip.h"
#include "win32/Handles.h"
#include "win32/FileSystem.h"
#include "win32/Text.h"
#ifdef PAYLOAD_TEST_WAITS
#include "installer/tests/TestEvents.h"
#endif

#include <windows.h>

#include <new>
#include <string>
#include <vector>

namespace {

void Say(DWORD stream, const std::string& text) {
  HANDLE h = GetStdHandle(stream);
  const std::string bytes = text + "\r\n";
  if (win::WriteConsoleText(h, bytes)) return;
  DWORD done = 0;  // redirected to a file or a pipe: UTF-8
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
}

// What went wrong, for the console, and the exit code that tells the installer which kind.
struct Failure {
  payload::ExitCode code = payload::kUnpacked;
  std::string text;
  explicit operator bool() const { return code != payload::kUnpacked; }
};

Failure ReadOwnFile(std::string& image) {
  const std::string fail = "Не удалось прочитать архив: ";
  const std::wstring path = win::OwnProgramPath();
  if (path.empty()) return {payload::kUnreadable, fail + win::ErrorText(GetLastError())};
  win::File file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.Get(), &size))
    return {payload::kUnreadable, fail + win::ErrorText(GetLastError())};
  if (size.QuadPart > 0x7FFFFFFF) return {payload::kUnreadable, fail + "файл слишком велик"};
  image.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!ReadFile(file.Get(), image.data(), static_cast<DWORD>(image.size()), &read, nullptr))
    return {payload::kUnreadable, fail + win::ErrorText(GetLastError())};
  if (read != image.size()) return {payload::kUnreadable, fail + "файл изменился при чтении"};
  return {};
}

payload::ExitCode WriteErrorCode(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? payload::kDiskFull
                                                                     : payload::kNotWritten;
}

// The folder may be writable by other users, who could leave a folder or a link (to a file
// anywhere) under a program file's name. The attributes are those of the name itself, never of
// what a link points at.
bool NameTaken(const std::wstring& name) {
  DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

Failure Refusal(const std::string& name) {
  return {payload::kNameTaken,
          "Файл " + name + " не записан: под этим именем в папке уже есть папка или ссылка"};
}

// Deleted on every way out, unless it has become the file it was written for.
struct TempFile {
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  std::wstring path;
  ~TempFile() {
    if (!path.empty()) DeleteFileW(path.c_str());
  }
};

// A file of a name that nobody had before us. Our process id in the name keeps it apart from
// another run's, and tells the installer what to clear away should it have to end us.
win::File CreateTemp(std::wstring& path) {
  const std::wstring prefix = payload::TempPrefix(GetCurrentProcessId());
  for (unsigned n = 0; n < 10000; ++n) {
    path = prefix + std::to_wstring(n) + payload::kTempSuffix;
    win::File file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS))
      return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return win::File();
}

// An older program file left read-only is still ours to replace. It is opened as itself, so
// that a link put there in the meantime is refused, not followed.
Failure MakeReplaceable(const std::wstring& target, const std::string& name) {
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return {};
  win::File file(CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                             nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file || !GetFileInformationByHandle(file.Get(), &info)) return {};  // the rename will say
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    return Refusal(name);
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(file.Get(), FileBasicInfo, &basic, sizeof basic);
  return {};
}

// Writes the file under a new temporary name, flushed, for Put to rename over the program file
// later: an existing program file is never opened for writing, so nothing is written through a
// link, and nobody ever sees a half-written program file under its own name.
Failure Write(const zip::File& file, TempFile& temp) {
  const std::string fail = "Не удалось записать файл " + file.name + ": ";
  win::File out = CreateTemp(temp.path);
  if (!out) {
    DWORD error = GetLastError();
    temp.path.clear();  // not ours
    return {WriteErrorCode(error), fail + win::ErrorText(error)};
  }
  DWORD written = 0;
  if (!WriteFile(out.Get(), file.data.data(), static_cast<DWORD>(file.data.size()), &written, nullptr)) {
    DWORD error = GetLastError();
    return {WriteErrorCode(error), fail + win::ErrorText(error)};
  }
  if (written != file.data.size()) return {payload::kDiskFull, fail + win::ErrorText(ERROR_DISK_FULL)};
  if (!FlushFileBuffers(out.Get())) {
    DWORD error = GetLastError();
    return {WriteErrorCode(error), fail + win::ErrorText(error)};
  }
  return {};
}

Failure Put(const zip::File& file, TempFile& temp) {
  const std::wstring target = win::Wide(file.name);
  if (NameTaken(target)) return Refusal(file.name);
  if (Failure failure = MakeReplaceable(target, file.name)) return failure;
  if (!MoveFileExW(temp.path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD error = GetLastError();
    if (NameTaken(target)) return Refusal(file.name);
    return {WriteErrorCode(error), "Не удалось записать файл " + file.name + ": " + win::ErrorText(error)};
  }
  temp.path.clear();
  return {};
}

Failure UnpackHere() {
  std::string image;
  if (Failure failure = ReadOwnFile(image)) return failure;
  std::vector<zip::File> files;
  std::string error = zip::Unpack(image, files);
  if (!error.empty()) return {payload::kDamaged, error};
  image = std::string();  // the program's own bytes are no longer needed while the files are written
  // Every name is looked at before the first file is written: a refusal leaves the folder as it was.
  for (const zip::File& file : files)
    if (NameTaken(win::Wide(file.name))) return Refusal(file.name);
  // Every file is written in full before the first one takes its name: a full disk or a failed
  // write leaves an earlier installation as it was.
  std::vector<TempFile> temps(files.size());
  for (size_t i = 0; i < files.size(); ++i)
    if (Failure failure = Write(files[i], temps[i])) return failure;
  for (size_t i = 0; i < files.size(); ++i) {
    if (Failure failure = Put(files[i], temps[i])) return failure;
    Say(STD_OUTPUT_HANDLE, "  " + files[i].name);
  }
  Say(STD_OUTPUT_HANDLE, "Распаковано файлов: " + std::to_string(files.size()));
  return {};
}

}  // namespace

int wmain() {
#ifdef PAYLOAD_TEST_WAITS
  // A test build that stands for a slow machine, for as long as its test needs; the installer
  // ends it past its own time should the test never let it go on.
  HANDLE unpack = CreateEventW(nullptr, TRUE, FALSE, test_events::kUnpack);
  WaitForSingleObject(unpack, INFINITE);
  CloseHandle(unpack);
#endif
  Failure failure;
  try {
    failure = UnpackHere();
  } catch (const std::bad_alloc&) {
    failure = {payload::kNoMemory, "Недостаточно памяти"};
  } catch (...) {
    // A size or a count that the archive lied about (a length_error where size_t is 32 bits):
    // the archive is what is wrong, not the machine.
    failure = {payload::kDamaged, "Архив повреждён"};
  }
  if (!failure) return payload::kUnpacked;
  Say(STD_ERROR_HANDLE, failure.text);
  // The installer gives this program a console of its own, which closes when it ends: leave the
  // message up for a while; the installer waits for us and then tells the user in its own words.
  DWORD ids[2];
  if (GetConsoleProcessList(ids, 2) == 1) Sleep(3000);
  return failure.code;
}
