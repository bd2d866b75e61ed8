#include "installer/InstallSteps.h"

#include <stdexcept>

#include "text/FileMessages.h"
#include "win32/FileSystem.h"
#include "win32/Handles.h"
#include "win32/Text.h"

namespace install {

namespace {

win::File& OwnProgramHold() {
  static win::File hold;
  return hold;
}

}  // namespace

void HoldOwnProgram() {
  // Others may read it (a scanner) but neither write, rename nor delete it while we run.
  OwnProgramHold() = win::File(CreateFileW(win::OwnProgramPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
}

void ReleaseOwnProgram() { OwnProgramHold().Reset(); }

std::string OwnProgramBytes() {
  win::File opened;
  HANDLE file = OwnProgramHold().Get();
  if (!OwnProgramHold()) {
    opened = win::File(CreateFileW(win::OwnProgramPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    file = opened.Get();
  }
  const std::string name = win::Utf8(win::OwnProgramPath());
  LARGE_INTEGER size{}, start{};
  if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size) || size.QuadPart > (256 << 20) ||
      !SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
    throw std::runtime_error(file_messages::ReadFailed(name, win::ErrorText(GetLastError())));
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
    throw std::runtime_error(file_messages::ReadFailed(name, win::ErrorText(GetLastError())));
  return bytes;
}

}  // namespace install
