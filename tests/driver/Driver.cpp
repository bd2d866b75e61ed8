#include "tests/driver/Driver.h"

#include "win32/Handles.h"
#include "win32/Text.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace uidriver {

namespace {
constexpr int kFileNameBox = 0x47C;
constexpr int kOldFileNameBox = 0x480;
constexpr int kMessageText = 0xFFFF;
constexpr size_t kStatusRoom = 32768;
constexpr LPARAM kDrainLimits = 1 << 20;  // the edit limits that Drain posts lie from here to twice it

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

struct Search {
  std::function<bool(HWND)> match;
  HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (search->match(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindTop(DWORD pid, const std::function<bool(HWND)>& match) {
  Search search{[&](HWND w) {
                  DWORD owner = 0;
                  GetWindowThreadProcessId(w, &owner);
                  return owner == pid && IsWindowVisible(w) && IsWindowEnabled(w) && match(w);
                }};
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindBelow(HWND parent, const std::function<bool(HWND)>& match) {
  if (!parent) return nullptr;
  Search search{match};
  EnumChildWindows(parent, Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FileNameEdit(HWND dialog) {
  HWND box = FindChildById(dialog, kFileNameBox);
  if (!box) box = FindChildById(dialog, kOldFileNameBox);
  if (box && ClassOf(box) != L"Edit") box = FindChild(box, L"Edit");
  return box;
}

bool IsFileDialog(HWND dialog) { return FileNameEdit(dialog) != nullptr; }
}  // namespace

std::wstring WindowsPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return win::Wide(path);
  std::wstring wide = L"Z:" + win::Wide(path);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  return wide;
}

void RemoveTree(const std::string& path) {
  std::wstring from = win::Wide(path) + L'\0';  // the list ends in two zeros
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream(path.c_str(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FolderEntries(const std::wstring& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  win::Find find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!find) return names;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(win::Utf8(name));
  } while (FindNextFileW(find.Get(), &found));
  std::sort(names.begin(), names.end());
  return names;
}

void DeleteMachineKey(const wchar_t* parent, const wchar_t* name) {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parent, 0, KEY_ALL_ACCESS | view, &key) != 0) continue;
    RegDeleteTreeW(key, name);
    RegDeleteKeyExW(key, name, view, 0);
    RegCloseKey(key);
  }
}

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs, int pollMs) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    if (cond()) return true;
    if (GetTickCount64() >= end) return false;
    MSG msg;  // a test that has windows of its own keeps them answering
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(static_cast<DWORD>(pollMs));
  }
}

Program::Program(const std::wstring& exe, const std::wstring& folder, const std::wstring& environment,
                 const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      environment.empty() ? nullptr : const_cast<wchar_t*>(environment.c_str()),
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info_))
    throw std::runtime_error("cannot start " + win::Utf8(exe) + ": " + win::ErrorText(GetLastError()));
}

Program::~Program() {
  if (ExitCode() == STILL_ACTIVE) {
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 10000);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
}

bool Program::WaitExit(int timeoutMs) {
  return WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
}

DWORD Program::ExitCode() const {
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

std::wstring QuoteArgument(const std::wstring& argument) {
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(2 * slashes, L'\\');
  return out + L"\"";
}

HANDLE StartConsole(const std::wstring& exe, const std::vector<std::wstring>& arguments, const std::wstring& folder,
                    HANDLE in, HANDLE out, HANDLE err) {
  std::wstring command = QuoteArgument(exe);
  for (const std::wstring& a : arguments) command += L" " + QuoteArgument(a);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

HANDLE StartConsole(const std::wstring& exe, const std::vector<std::wstring>& arguments, const std::wstring& folder,
                    const std::wstring& inFile, const std::wstring& outFile, const std::wstring& errFile) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  auto open = [&](const std::wstring& path, DWORD access, DWORD disposition) {
    return win::File(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                                 0, nullptr));
  };
  win::File in = open(inFile, GENERIC_READ, OPEN_EXISTING);
  win::File out = open(outFile, GENERIC_WRITE, CREATE_ALWAYS);
  win::File err = open(errFile, GENERIC_WRITE, CREATE_ALWAYS);
  return StartConsole(exe, arguments, folder, in.Get(), out.Get(), err.Get());
}

HWND FindAnyTopWindow(DWORD pid, const wchar_t* windowClass) {
  Search search{[&](HWND w) {
                  DWORD owner = 0;
                  GetWindowThreadProcessId(w, &owner);
                  return owner == pid && ClassOf(w) == windowClass;
                }};
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindTopWindow(DWORD pid, const wchar_t* windowClass, const wchar_t* caption) {
  return FindTop(pid, [&](HWND w) { return ClassOf(w) == windowClass && (!caption || Text(w) == caption); });
}

HWND WaitTopWindow(DWORD pid, const wchar_t* windowClass, const wchar_t* caption, int timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindTopWindow(pid, windowClass, caption)) != nullptr; }, timeoutMs);
  return found;
}

HWND FindChild(HWND parent, const wchar_t* windowClass, const wchar_t* text) {
  return FindBelow(parent, [&](HWND w) { return ClassOf(w) == windowClass && (!text || Text(w) == text); });
}

HWND FindChildById(HWND parent, int id) {
  return FindBelow(parent, [&](HWND w) { return GetDlgCtrlID(w) == id; });
}

std::wstring Text(HWND window) {
  LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  LRESULT got = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got));
  return text;
}

void SetText(HWND window, const std::wstring& text) {
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void Sync(HWND window) { SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, nullptr); }

bool Drain(HWND edit, int timeoutMs) {
  static LPARAM serial = 0;
  const LPARAM marker = kDrainLimits + (++serial % kDrainLimits);
  if (!PostMessageW(edit, EM_SETLIMITTEXT, static_cast<WPARAM>(marker), 0)) return false;
  return WaitUntil([&] {
    DWORD_PTR limit = 0;
    if (!IsWindow(edit)) return true;
    SendMessageTimeoutW(edit, EM_GETLIMITTEXT, 0, 0, SMTO_NORMAL, 1000, &limit);
    return static_cast<LPARAM>(limit) == marker;
  }, timeoutMs) && IsWindow(edit);
}

std::wstring StatusText(HWND statusBar) {
  DWORD pid = 0;
  GetWindowThreadProcessId(statusBar, &pid);
  win::Kernel process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
  if (!process) throw std::runtime_error("cannot open the status bar's process");
  // Room for any text the bar may hold by the time it answers, not only for the length it gave.
  std::vector<wchar_t> local(kStatusRoom, L'\0');
  const size_t bytes = local.size() * sizeof(wchar_t);
  void* remote = VirtualAllocEx(process.Get(), nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) throw std::runtime_error("cannot make room in the status bar's process");
  std::wstring text;
  for (;;) {
    const size_t length = LOWORD(SendMessageW(statusBar, SB_GETTEXTLENGTHW, 0, 0));
    if (length >= local.size()) break;
    SendMessageW(statusBar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(remote));
    SIZE_T read = 0;
    ReadProcessMemory(process.Get(), remote, local.data(), bytes, &read);
    local.back() = L'\0';
    text = local.data();
    if (text.size() == length) break;  // else the text changed between the two questions
  }
  VirtualFreeEx(process.Get(), remote, 0, MEM_RELEASE);
  return text;
}

RECT RectInParent(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int ProgressMax(HWND bar) { return static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0)); }

int ProgressPosition(HWND bar) { return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)); }

void DropFiles(HWND window, const std::vector<std::wstring>& paths) {
  std::wstring list;
  for (const std::wstring& path : paths) list += path + L'\0';
  list += L'\0';
  std::vector<char> block(sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  GetCursorPos(&header.pt);
  ScreenToClient(window, &header.pt);
  memcpy(block.data(), &header, sizeof header);
  memcpy(block.data() + sizeof header, list.data(), list.size() * sizeof(wchar_t));

  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  win::Kernel process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid));
  if (!process) throw std::runtime_error("cannot open the window's process");
  // Fixed memory, as GlobalAlloc(GMEM_FIXED) gives: its address is the handle. It stays there:
  // the window lets go of the drop and may free it, or not, as it pleases.
  void* remote = VirtualAllocEx(process.Get(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) throw std::runtime_error("cannot make room in the window's process");
  SIZE_T written = 0;
  if (!WriteProcessMemory(process.Get(), remote, block.data(), block.size(), &written) || written != block.size())
    throw std::runtime_error("cannot write the drop into the window's process");
  if (!PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0))
    throw std::runtime_error("cannot post the drop: " + win::ErrorText(GetLastError()));
}

void PressKey(HWND window, WORD key) {
  SetForegroundWindow(window);
  if (!WaitUntil([&] { return GetForegroundWindow() == window; }, 5000))
    throw std::runtime_error("the window to press a key in is not in front: the key would go elsewhere");
  INPUT input[2]{};
  for (INPUT& one : input) {
    one.type = INPUT_KEYBOARD;
    one.ki.wVk = key;
    one.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  }
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

HWND WaitFileDialog(DWORD pid, const std::wstring& title, int timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] {
    found = FindTop(pid, [&](HWND w) { return ClassOf(w) == L"#32770" && Text(w) == title && IsFileDialog(w); });
    return found != nullptr;
  }, timeoutMs);
  return found;
}

std::wstring FileNameBox(HWND dialog) {
  HWND box = FileNameEdit(dialog);
  return box ? Text(box) : std::wstring();
}

void TypeFileName(HWND dialog, const std::wstring& path) {
  HWND box = FileNameEdit(dialog);
  if (!box) throw std::runtime_error("the file dialog has no file-name box");
  SetText(box, path);
}

void AcceptFileDialog(HWND dialog, const std::wstring& path) {
  if (!path.empty()) TypeFileName(dialog, path);
  PressButton(dialog, IDOK);
}

void PressButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (!button) button = FindChildById(dialog, id);
  if (!button) throw std::runtime_error("the dialog has no button " + std::to_string(id));
  Click(button);
}

HWND FindMessageBox(DWORD pid) {
  return FindTop(pid, [](HWND w) {
    return ClassOf(w) == L"#32770" && GetDlgItem(w, kMessageText) && !IsFileDialog(w);
  });
}

HWND WaitMessageBox(DWORD pid, int timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindMessageBox(pid)) != nullptr; }, timeoutMs);
  return found;
}

std::wstring MessageBoxText(HWND box) { return Text(GetDlgItem(box, kMessageText)); }

std::wstring AnswerMessageBox(HWND box) {
  std::wstring text = MessageBoxText(box);
  PressButton(box, IDOK);
  WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
  return text;
}

}  // namespace uidriver
