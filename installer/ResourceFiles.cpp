#include "installer/InstallSteps.h"

#include <stdexcept>

#include "text/FileMessages.h"
#include "win32/Handles.h"
#include "win32/Text.h"

namespace install {

std::string_view ResourceBytes(const std::string& resourceType, const std::string& resourceName) {
  HRSRC found = FindResourceW(nullptr, win::Wide(resourceName).c_str(), win::Wide(resourceType).c_str());
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) throw std::runtime_error("Resource " + resourceName + " not found");
  return {static_cast<const char*>(data), SizeofResource(nullptr, found)};
}

void ExtractResourceToFile(const std::string& resourceType, const std::string& resourceName,
                           const std::string& fileName) {
  WriteNewFile(fileName, ResourceBytes(resourceType, resourceName));
}

void WriteNewFile(const std::string& fileName, std::string_view data) {
  const std::wstring path = win::Wide(fileName);
  // Deleted, not opened: a link of that name would take our bytes wherever it points.
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    DeleteRetrying(fileName);
  }
  win::File out(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) throw std::runtime_error(file_messages::UnableToCreate(fileName));
  DWORD written = 0;
  if (!WriteFile(out.Get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) ||
      written != data.size()) {
    DWORD error = written != data.size() && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
    out.Reset();
    DeleteFileW(path.c_str());  // a cut-off program must not stay behind
    throw std::runtime_error(file_messages::WriteFailed(fileName, win::ErrorText(error)));
  }
}

}  // namespace install
