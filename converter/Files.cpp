#include "Files.h"

#include "Text.h"

#include <algorithm>

namespace files {

namespace {
constexpr size_t kMaxRequest = 1u << 30;  // one ReadFile or WriteFile takes a 32-bit count

records::FileError ReadError(const std::string& path, DWORD code) {
  return records::FileError("Ошибка чтения файла \"" + path + "\": " + win::ErrorText(code));
}
}  // namespace

win::File OpenSource(const std::string& path) {
  win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw records::FileError("Unable to open file \"" + path + "\"");
  return file;
}

win::File CreateTarget(const std::string& path) {
  win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw records::FileError("Unable to create file \"" + path + "\"");
  return file;
}

uint64_t FileSize(HANDLE file, const std::string& path) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) throw ReadError(path, GetLastError());
  return static_cast<uint64_t>(size.QuadPart);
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
    if (!ok || put == 0)
      throw records::FileError("Ошибка записи в файл \"" + path_ + "\": " + win::ErrorText(code));
    data += put;
    size -= put;
  }
}

}  // namespace files
