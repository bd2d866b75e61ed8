#include "InstallSteps.h"

#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdexcept>

#include "Handles.h"
#include "Text.h"

namespace install {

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
                    const std::string& iconFile, int iconIndex) {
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
  win::Com<IPersistFile> file;
  hr = link->QueryInterface(IID_IPersistFile, file.PutVoid());
  if (FAILED(hr)) throw std::runtime_error("Объект ярлыка не сохраняется в файл: " + win::ErrorText(hr));
  return SUCCEEDED(file->Save(win::Wide(linkFile).c_str(), FALSE));
}

void ExtractResourceToFile(const std::string& resourceType, const std::string& resourceName,
                           const std::string& fileName) {
  HRSRC found = FindResourceW(nullptr, win::Wide(resourceName).c_str(), win::Wide(resourceType).c_str());
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) throw std::runtime_error("Resource " + resourceName + " not found");
  DWORD size = SizeofResource(nullptr, found);
  win::File out(CreateFileW(win::Wide(fileName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) throw std::runtime_error("Unable to create file \"" + fileName + "\"");
  DWORD written = 0;
  if (!WriteFile(out.Get(), data, size, &written, nullptr) || written != size) {
    DWORD error = written != size && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
    out.Reset();
    DeleteFileW(win::Wide(fileName).c_str());  // a cut-off program must not stay behind
    throw std::runtime_error("Ошибка записи в файл \"" + fileName + "\": " + win::ErrorText(error));
  }
}

namespace {

// Waits for an object while still answering messages that other threads and programs send to
// our windows (a window that answers none of them can hang those senders), but handling no input
// and no painting: the pages stay as they are until the procedure ends.
bool WaitAnswering(HANDLE object, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    ULONGLONG now = GetTickCount64();
    DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    DWORD woke = MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_SENDMESSAGE);
    if (woke == WAIT_OBJECT_0) return true;
    if (woke != WAIT_OBJECT_0 + 1) return false;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // delivers sent messages
  }
}

}  // namespace

ProcessResult RunAndWait(const std::string& program, const std::string& folder, unsigned long timeoutMs) {
  ProcessResult result;
  std::wstring path = win::Wide(program);
  std::wstring commandLine = L"\"" + path + L"\"";
  std::wstring dir = win::Wide(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                      nullptr, dir.c_str(), &startup, &info))
    return result;
  result.started = true;
  win::Kernel process(info.hProcess), thread(info.hThread);
  if (WaitAnswering(process.Get(), timeoutMs)) {
    result.finished = true;
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    result.exitCode = code;
  } else {
    // Past its time it is given up on, and ended, so that its file can be deleted.
    TerminateProcess(process.Get(), 1);
    WaitForSingleObject(process.Get(), 5000);
  }
  return result;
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
