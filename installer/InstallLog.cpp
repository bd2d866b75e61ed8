#include "installer/InstallLog.h"

#include "win32/Handles.h"
#include "win32/Text.h"

#include <windows.h>

namespace install_log {

namespace {

win::File& LogFile() {
  static win::File file;
  return file;
}

}  // namespace

std::string Open(const std::string& path, bool continued) {
  Close();
  // Opened as itself, never through a link; others may read it while it grows.
  win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return "Журнал " + path + " не удалось открыть: " + win::ErrorText(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.Get(), &info))
    return "Журнал " + path + " не удалось открыть: " + win::ErrorText(GetLastError());
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY) || info.nNumberOfLinks != 1)
    return "Журнал " + path + " не записан: это ссылка, папка или второе имя другого файла.";
  LARGE_INTEGER end{};
  const bool fresh = !continued || (info.nFileSizeHigh == 0 && info.nFileSizeLow == 0);
  DWORD written = 0;
  if (!(fresh ? SetEndOfFile(file.Get()) : SetFilePointerEx(file.Get(), end, nullptr, FILE_END)) ||
      (fresh && (!WriteFile(file.Get(), kFileStart, sizeof kFileStart - 1, &written, nullptr) ||
                 written != sizeof kFileStart - 1)))
    return "Журнал " + path + " не удалось записать: " + win::ErrorText(GetLastError());
  LogFile() = std::move(file);
  return "";
}

void Write(Event event, const std::string& text, int code) {
  if (!LogFile()) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::string line = Line({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds},
                                event, text, code);
  DWORD written = 0;
  WriteFile(LogFile().Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void Close() { LogFile().Reset(); }

}  // namespace install_log
