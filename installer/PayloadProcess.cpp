#include "installer/InstallSteps.h"

#include <cstdint>
#include <cstring>

#include "installer/ModalWait.h"
#include "installer/payload/PayloadCodes.h"
#include "text/Paths.h"
#include "win32/FileSystem.h"
#include "win32/Handles.h"
#include "win32/Text.h"

namespace install {

win::File HoldFile(const std::string& path) {
  return win::File(CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool HoldsExactly(HANDLE held, std::string_view bytes) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(held, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return false;
  if (((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) != bytes.size()) return false;
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(held, start, nullptr, FILE_BEGIN)) return false;
  std::string buffer(64 * 1024, '\0');
  size_t done = 0;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(held, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
    if (read == 0) break;
    if (done + read > bytes.size() || std::memcmp(buffer.data(), bytes.data() + done, read) != 0) return false;
    done += read;
  }
  return done == bytes.size();
}

bool RunsHeldImage(HANDLE process, HANDLE held) {
  BY_HANDLE_FILE_INFORMATION heldInfo, imageInfo;
  if (!GetFileInformationByHandle(held, &heldInfo) || heldInfo.nNumberOfLinks != 1) return false;
  std::wstring image(win::kLongestPath, L'\0');
  DWORD size = static_cast<DWORD>(image.size());
  if (!QueryFullProcessImageNameW(process, 0, image.data(), &size)) return false;
  image.resize(size);
  win::File opened(CreateFileW(image.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return opened && GetFileInformationByHandle(opened.Get(), &imageInfo) && win::SameFile(imageInfo, heldInfo);
}

ProcessResult RunAndWait(const std::string& program, const std::string& folder, unsigned long timeoutMs,
                         win::File* heldImage) {
  ProcessResult result;
  std::wstring path = win::Wide(program);
  std::wstring commandLine = L"\"" + path + L"\"";
  std::wstring dir = win::Wide(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const bool checked = heldImage && *heldImage;
  BOOL started = CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                CREATE_NEW_CONSOLE | (checked ? CREATE_SUSPENDED : 0), nullptr, dir.c_str(),
                                &startup, &info);
  if (!started) {
    if (heldImage) heldImage->Reset();
    return result;
  }
  result.started = true;
  result.processId = info.dwProcessId;
  win::Kernel process(info.hProcess), thread(info.hThread);
  if (checked) {
    if (!RunsHeldImage(process.Get(), heldImage->Get())) {
      TerminateProcess(process.Get(), 1);
      WaitAnswering(process.Get(), 5000);
      heldImage->Reset();
      result.otherImage = true;
      return result;
    }
    // The process has its image mapped by now; our hold would only keep it from being deleted later.
    heldImage->Reset();
    ResumeThread(thread.Get());
  } else if (heldImage) {
    heldImage->Reset();
  }
  if (WaitAnswering(process.Get(), timeoutMs)) {
    result.finished = true;
    DWORD code = 0;
    result.exitKnown = GetExitCodeProcess(process.Get(), &code) != FALSE;
    result.exitError = result.exitKnown ? 0 : GetLastError();
    result.exitCode = code;
  } else {
    // Past its time it is given up on, and ended, so that its files can be deleted.
    TerminateProcess(process.Get(), 1);
    WaitAnswering(process.Get(), 5000);
  }
  return result;
}

void RemovePayloadLeftovers(const std::string& folder, unsigned long processId) {
  const std::wstring dir = win::Wide(folder);
  WIN32_FIND_DATAW found;
  win::Find find(
      FindFirstFileW(paths::Join(dir, payload::TempPrefix(processId) + L"*" + payload::kTempSuffix).c_str(), &found));
  if (!find) return;
  std::vector<std::string> names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(win::Utf8(paths::Join(dir, found.cFileName)));
  } while (FindNextFileW(find.Get(), &found));
  find.Reset();
  for (const std::string& name : names) DeleteRetrying(name);
}

}  // namespace install
