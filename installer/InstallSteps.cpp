#include "installer/InstallSteps.h"

#include <commctrl.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "installer/ModalWait.h"
#include "installer/ProgramFolder.h"
#include "installer/payload/PayloadCodes.h"
#include "text/FileMessages.h"
#include "win32/Busy.h"
#include "win32/Handles.h"
#include "win32/Text.h"

namespace install {

namespace {

bool IsReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Tries again while another program holds the file; the pause between tries keeps the pages
// answering. A read-only file gives the same error as a held one, but time does not change it.
bool RetryWhileHeld(const std::wstring& path, const std::function<bool()>& attempt) {
  return win::RetryWhileBusy(
      attempt, [](DWORD ms) { Pause(ms); },
      [&](DWORD error) { return win::IsBusyError(error) && !IsReadOnly(path); });
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

bool DeleteRetrying(const std::string& path) {
  const std::wstring wide = win::Wide(path);
  // A file that is not there is as deleted as one can be.
  return RetryWhileHeld(wide, [&] { return DeleteFileW(wide.c_str()) != FALSE; }) || IsMissing(GetLastError());
}

bool RemoveFolderRetrying(const std::string& path) {
  const std::wstring wide = win::Wide(path);
  return RetryWhileHeld(wide, [&] { return RemoveDirectoryW(wide.c_str()) != FALSE; });
}

std::string GetSpecialFolderPath(HWND owner, int selector) {
  int csidl = selector == 0 ? CSIDL_DESKTOPDIRECTORY : CSIDL_COMMON_PROGRAMS;
  PIDLIST_ABSOLUTE list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(owner, csidl, &list)) || !list) return "";
  std::wstring buffer(32768, L'\0');  // SHGetPathFromIDListEx takes a length; no MAX_PATH limit
  BOOL ok = SHGetPathFromIDListEx(list, buffer.data(), static_cast<DWORD>(buffer.size()), GPFIDL_DEFAULT);
  CoTaskMemFree(list);
  if (!ok) return "";
  buffer.resize(wcslen(buffer.c_str()));
  return win::Utf8(buffer) + "\\";
}

bool CreateShortcut(const std::string& target, const std::string& linkFile,
                    const std::string& workingDirectory, const std::string& arguments,
                    const std::string& iconFile, int iconIndex, const std::string& description) {
  win::Com<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                IID_IShellLinkW, link.PutVoid());
  if (FAILED(hr)) throw std::runtime_error("Не удалось создать объект ярлыка: " + win::ErrorText(hr));
  // The target does not exist yet when the installer writes the link (the payload unpacks it
  // later); some shells answer S_FALSE for that, which is a success, not a refusal.
  if (FAILED(link->SetPath(win::Wide(target).c_str()))) return false;
  if (!iconFile.empty() && FAILED(link->SetIconLocation(win::Wide(iconFile).c_str(), iconIndex)))
    return false;
  if (FAILED(link->SetArguments(win::Wide(arguments).c_str()))) return false;
  if (FAILED(link->SetWorkingDirectory(win::Wide(workingDirectory).c_str()))) return false;
  if (!description.empty() && FAILED(link->SetDescription(win::Wide(description).c_str()))) return false;
  win::Com<IPersistFile> file;
  hr = link->QueryInterface(IID_IPersistFile, file.PutVoid());
  if (FAILED(hr)) throw std::runtime_error("Объект ярлыка не сохраняется в файл: " + win::ErrorText(hr));
  return SUCCEEDED(file->Save(win::Wide(linkFile).c_str(), FALSE));
}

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

namespace {

win::File& OwnProgramHold() {
  static win::File hold;
  return hold;
}

}  // namespace

std::wstring OwnProgramPath() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

void HoldOwnProgram() {
  // Others may read it (a scanner) but neither write, rename nor delete it while we run.
  OwnProgramHold() = win::File(CreateFileW(OwnProgramPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
}

void ReleaseOwnProgram() { OwnProgramHold().Reset(); }

std::string OwnProgramBytes() {
  win::File opened;
  HANDLE file = OwnProgramHold().Get();
  if (!OwnProgramHold()) {
    opened = win::File(CreateFileW(OwnProgramPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    file = opened.Get();
  }
  const std::string name = win::Utf8(OwnProgramPath());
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

std::string MakePrivateTempFolder() {
  std::wstring temp(32768, L'\0');
  temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
  if (temp.empty()) return "";
  if (temp.back() != L'\\') temp += L'\\';
  win::Local security = ProtectedFolderSecurity();
  if (!security) return "";
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security.Get(), FALSE};
  // A name that is taken belongs to somebody else: only a folder this call made is used.
  for (int attempt = 0; attempt < 100; ++attempt) {
    LARGE_INTEGER tick;
    QueryPerformanceCounter(&tick);
    const std::wstring folder =
        temp + win::Wide("Tamberly-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(static_cast<unsigned long long>(tick.QuadPart) % 1000000007ULL));
    if (CreateDirectoryW(folder.c_str(), &attributes)) return win::Utf8(folder);
    if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

bool DeleteAtRestart(const std::string& path) {
  return MoveFileExW(win::Wide(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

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
  std::wstring image(32768, L'\0');
  DWORD size = static_cast<DWORD>(image.size());
  if (!QueryFullProcessImageNameW(process, 0, image.data(), &size)) return false;
  image.resize(size);
  win::File opened(CreateFileW(image.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return opened && GetFileInformationByHandle(opened.Get(), &imageInfo) &&
         imageInfo.dwVolumeSerialNumber == heldInfo.dwVolumeSerialNumber &&
         imageInfo.nFileIndexHigh == heldInfo.nFileIndexHigh && imageInfo.nFileIndexLow == heldInfo.nFileIndexLow;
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
  const std::wstring dir = win::Wide(folder) + L"\\";
  WIN32_FIND_DATAW found;
  win::Find find(FindFirstFileW((dir + payload::TempPrefix(processId) + L"*" + payload::kTempSuffix).c_str(), &found));
  if (!find) return;
  std::vector<std::string> names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(win::Utf8(dir + found.cFileName));
  } while (FindNextFileW(find.Get(), &found));
  find.Reset();
  for (const std::string& name : names) DeleteRetrying(name);
}

std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  win::Find find(FindFirstFileW(win::Wide(folder + "\\*.*").c_str(), &found));
  if (!find) return names;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY)) continue;
    names.push_back(win::Utf8(found.cFileName));
  } while (FindNextFileW(find.Get(), &found));
  return names;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(win::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(win::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  if (FolderExists(folder)) return true;
  std::string trimmed = folder;
  while (trimmed.size() > 3 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
  size_t cut = trimmed.find_last_of("\\/");
  if (cut != std::string::npos && cut > 0) {
    std::string parent = trimmed.substr(0, cut);
    if (parent.size() == 2 && parent[1] == ':') parent += "\\";
    if (parent != trimmed && !FolderExists(parent)) MakeFolders(parent);
  }
  CreateDirectoryW(win::Wide(trimmed).c_str(), nullptr);
  return FolderExists(folder);
}

}  // namespace install
