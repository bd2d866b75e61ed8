// The payload program: unpacks the archive appended to its own file into the current folder
// without asking anything. The whole archive is checked before the first file is written, and
// each file takes its name only once it is complete, so a failure never leaves a half-written
// program file behind.
#include "Handles.h"
#include "Text.h"
#include "Zip.h"

#include <windows.h>

#include <new>
#include <string>
#include <vector>

namespace {

void Say(DWORD stream, const std::string& text) {
  HANDLE h = GetStdHandle(stream);
  DWORD done = 0;
  std::wstring wide = win::Wide(text + "\r\n");
  if (WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr)) return;
  std::string bytes = text + "\r\n";  // redirected to a file or a pipe: UTF-8
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
}

std::string ReadOwnFile(std::string& image) {
  const std::string fail = "Не удалось прочитать архив: ";
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return fail + win::ErrorText(GetLastError());
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  win::File file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.Get(), &size)) return fail + win::ErrorText(GetLastError());
  if (size.QuadPart > 0x7FFFFFFF) return fail + "файл слишком велик";
  image.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!ReadFile(file.Get(), image.data(), static_cast<DWORD>(image.size()), &read, nullptr))
    return fail + win::ErrorText(GetLastError());
  if (read != image.size()) return fail + "файл изменился при чтении";
  return {};
}

// Deleted on every way out, unless it has become the file it was written for.
struct TempFile {
  std::wstring path;
  ~TempFile() {
    if (!path.empty()) DeleteFileW(path.c_str());
  }
};

std::string Place(const zip::File& file) {
  const std::string fail = "Не удалось записать файл " + file.name + ": ";
  wchar_t temp[MAX_PATH];  // the size GetTempFileNameW requires; the name is relative and short
  if (!GetTempFileNameW(L".", L"arx", 0, temp)) return fail + win::ErrorText(GetLastError());
  TempFile guard{temp};
  {
    win::File out(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) return fail + win::ErrorText(GetLastError());
    DWORD written = 0;
    if (!WriteFile(out.Get(), file.data.data(), static_cast<DWORD>(file.data.size()), &written,
                   nullptr))
      return fail + win::ErrorText(GetLastError());
    if (written != file.data.size()) return fail + win::ErrorText(ERROR_DISK_FULL);
  }
  if (!MoveFileExW(temp, win::Wide(file.name).c_str(), MOVEFILE_REPLACE_EXISTING))
    return fail + win::ErrorText(GetLastError());
  guard.path.clear();
  return {};
}

std::string UnpackHere() {
  std::string image;
  std::string error = ReadOwnFile(image);
  if (!error.empty()) return error;
  std::vector<zip::File> files;
  error = zip::Unpack(image, files);
  if (!error.empty()) return error;
  for (const zip::File& file : files) {
    error = Place(file);
    if (!error.empty()) return error;
    Say(STD_OUTPUT_HANDLE, "  " + file.name);
  }
  Say(STD_OUTPUT_HANDLE, "Распаковано файлов: " + std::to_string(files.size()));
  return {};
}

}  // namespace

int wmain() {
  std::string error;
  try {
    error = UnpackHere();
  } catch (const std::bad_alloc&) {
    error = "Недостаточно памяти";
  }
  if (error.empty()) return 0;
  Say(STD_ERROR_HANDLE, error);
  // The installer gives this program a console of its own, which closes when it ends: leave the
  // message up for a while, still well within the 5 s after which the installer deletes us.
  DWORD ids[2];
  if (GetConsoleProcessList(ids, 2) == 1) Sleep(3000);
  return 1;
}
