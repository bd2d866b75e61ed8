#include "InstallSteps.h"

#include <commctrl.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "Handles.h"
#include "PayloadCodes.h"
#include "Text.h"

namespace install {

namespace {

Procedure* gProcedure = nullptr;     // the one running on the UI thread, if any
std::optional<int> gHeldQuit;        // a request to end that came during a procedure

bool IsInput(UINT msg) {
  return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) ||
         (msg >= WM_NCMOUSEMOVE && msg <= WM_NCXBUTTONDBLCLK) || msg == BM_CLICK;
}

// Input, and what stands for it (a posted click, a close or a system command to a window that
// refuses input), is not for a window while a procedure runs.
bool Refused(const MSG& msg) {
  if (IsInput(msg.message)) return true;
  if (msg.message != WM_CLOSE && msg.message != WM_SYSCOMMAND) return false;
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  return root && !IsWindowEnabled(root);
}

void DispatchWaiting() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      gHeldQuit = static_cast<int>(msg.wParam);
      continue;
    }
    if (gProcedure ? Refused(msg) : IsInput(msg.message)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (!gProcedure && gHeldQuit) {
    PostQuitMessage(*gHeldQuit);
    gHeldQuit.reset();
  }
}

void DropInput() {
  MSG msg;
  for (auto range : {std::pair<UINT, UINT>{WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST},
                     {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}, {BM_CLICK, BM_CLICK}})
    while (PeekMessageW(&msg, nullptr, range.first, range.second, PM_REMOVE)) {
    }
}

BOOL CALLBACK CollectEnabled(HWND window, LPARAM list) {
  if (IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// The wait cursor over every window of ours, disabled ones included (they would show the
// class's arrow).
LRESULT CALLBACK BusyCursor(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (msg == WM_SETCURSOR) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return TRUE;
  }
  return DefSubclassProc(window, msg, wParam, lParam);
}
constexpr UINT_PTR kBusyCursorId = 0x5142;

}  // namespace

Procedure::Procedure() : focus_(GetFocus()), active_(GetActiveWindow()) {
  gProcedure = this;
  HoldWindows();
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

Procedure::~Procedure() {
  DropInput();  // what was clicked or typed during the procedure never runs afterwards
  for (HWND window : disabled_) {
    RemoveWindowSubclass(window, BusyCursor, kBusyCursorId);
    EnableWindow(window, TRUE);
  }
  gProcedure = nullptr;
  // Disabling took the keyboard focus away, and the payload's console the activation: the page
  // and the button that started us get them back.
  if (focus_ && IsWindow(focus_) && IsWindowVisible(focus_)) {
    HWND page = GetAncestor(focus_, GA_ROOT);
    if (page == active_ && GetActiveWindow() != page) SetForegroundWindow(page);
    if (GetActiveWindow() == page && GetFocus() != focus_) SetFocus(focus_);
  }
  POINT at;
  if (GetCursorPos(&at)) SetCursorPos(at.x, at.y);  // the window under the mouse sets its own again
  if (gHeldQuit) {
    PostQuitMessage(*gHeldQuit);
    gHeldQuit.reset();
  }
}

bool Procedure::Running() { return gProcedure != nullptr; }

void Procedure::HoldWindows() {
  if (!gProcedure) return;
  std::vector<HWND> enabled;
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&enabled));
  for (HWND window : enabled) {
    EnableWindow(window, FALSE);
    auto& held = gProcedure->disabled_;
    if (std::find(held.begin(), held.end(), window) == held.end()) {
      held.push_back(window);
      SetWindowSubclass(window, BusyCursor, kBusyCursorId, 0);
    }
  }
}

bool WaitAnswering(HANDLE object, unsigned long timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    DispatchWaiting();
    ULONGLONG now = GetTickCount64();
    DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    DWORD woke = MsgWaitForMultipleObjectsEx(object ? 1 : 0, object ? &object : nullptr, left, QS_ALLINPUT,
                                             MWMO_INPUTAVAILABLE);
    if (object && woke == WAIT_OBJECT_0) {
      DispatchWaiting();
      return true;
    }
    if (woke == WAIT_TIMEOUT || woke == WAIT_FAILED) {
      DispatchWaiting();
      return false;
    }
  }
}

void Pause(unsigned long ms) { WaitAnswering(nullptr, ms); }

namespace {

// A moment's hold by another program gives one of these; the same error on a read-only file
// does not pass with time.
template <typename Try>
bool Retrying(const std::wstring& path, bool missingIsDone, Try attempt) {
  for (int round = 0;; ++round) {
    if (attempt()) return true;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return missingIsDone;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (round >= 10 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)))
      return false;
    Pause(200);
  }
}

}  // namespace

bool DeleteRetrying(const std::string& path) {
  std::wstring wide = win::Wide(path);
  return Retrying(wide, true, [&] { return DeleteFileW(wide.c_str()) != FALSE; });
}

bool RemoveFolderRetrying(const std::string& path) {
  std::wstring wide = win::Wide(path);
  return Retrying(wide, false, [&] { return RemoveDirectoryW(wide.c_str()) != FALSE; });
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

std::string_view ResourceBytes(const std::string& resourceType, const std::string& resourceName) {
  HRSRC found = FindResourceW(nullptr, win::Wide(resourceName).c_str(), win::Wide(resourceType).c_str());
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) throw std::runtime_error("Resource " + resourceName + " not found");
  return {static_cast<const char*>(data), SizeofResource(nullptr, found)};
}

void ExtractResourceToFile(const std::string& resourceType, const std::string& resourceName,
                           const std::string& fileName) {
  std::string_view data = ResourceBytes(resourceType, resourceName);
  const std::wstring path = win::Wide(fileName);
  // Deleted, not opened: a link of that name would take our bytes wherever it points.
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    DeleteRetrying(fileName);
  }
  win::File out(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) throw std::runtime_error("Unable to create file \"" + fileName + "\"");
  DWORD written = 0;
  if (!WriteFile(out.Get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) ||
      written != data.size()) {
    DWORD error = written != data.size() && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
    out.Reset();
    DeleteFileW(path.c_str());  // a cut-off program must not stay behind
    throw std::runtime_error("Ошибка записи в файл \"" + fileName + "\": " + win::ErrorText(error));
  }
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

ProcessResult RunAndWait(const std::string& program, const std::string& folder, unsigned long timeoutMs,
                         win::File* heldImage) {
  ProcessResult result;
  std::wstring path = win::Wide(program);
  std::wstring commandLine = L"\"" + path + L"\"";
  std::wstring dir = win::Wide(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  BOOL started = CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                                nullptr, dir.c_str(), &startup, &info);
  // The program has its image by now; our hold would only keep it from being deleted later.
  if (heldImage) heldImage->Reset();
  if (!started) return result;
  result.started = true;
  result.processId = info.dwProcessId;
  win::Kernel process(info.hProcess), thread(info.hThread);
  if (WaitAnswering(process.Get(), timeoutMs)) {
    result.finished = true;
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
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
