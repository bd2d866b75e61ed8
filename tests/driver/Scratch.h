// What the tests that run under Wine leave in the prefix: scratch names that no earlier run in the
// same prefix took (Wine hands out the same small process ids run after run), and Linux symbolic
// links, made and removed by the system's own ln and rm, whatever the test's outcome.
#pragma once

#include "win32/Text.h"

#include <windows.h>

#include <string>

namespace scratch {

// This run's own tag for scratch names: the process id and the moment the run began.
inline const std::string& RunTag() {
  static const std::string tag = [] {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(now.dwLowDateTime ^ counter.LowPart);
  }();
  return tag;
}

// The Linux name of a Windows path in the prefix's drives, or "" where there is none (not Wine).
inline std::string UnixName(const std::string& path) {
  using Convert = char*(CDECL*)(LPCWSTR);
  auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!convert) return "";
  char* name = convert(win::Wide(path).c_str());
  if (!name) return "";
  std::string out = name;
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// Runs a program of the Linux side (Wine starts a Linux program by its Z: path) until done()
// holds, for 30 s at most. Wine hands back no process of its own for a Linux program to wait on,
// so the effect is what is waited for.
inline bool RunLinux(const std::string& program, const std::string& arguments, bool (*done)(const std::wstring&),
                     const std::wstring& path) {
  std::wstring command = L"Z:\\bin\\" + win::Wide(program) + L" " + win::Wide(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  if (info.hThread) CloseHandle(info.hThread);
  if (info.hProcess) CloseHandle(info.hProcess);
  for (int i = 0; i < 3000; ++i, Sleep(10))
    if (done(path)) return true;
  return false;
}

inline bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
inline bool Gone(const std::wstring& path) { return !Exists(path); }

// A Linux symbolic link at link to target, as another user's junction or link would stand in a
// folder's way. Wine makes no link that it reports as one (its CreateSymbolicLinkW makes nothing),
// but it shows a Linux symbolic link in the prefix's drive as a reparse point and, opened, follows
// it: the closest it has to a junction that another user re-points.
// Its destructor removes it with rm (the link only, never what it points at), also when the test
// failed half-way, so that the next run in the same prefix finds the place free.
class LinuxLink {
 public:
  LinuxLink(const std::string& link, const std::string& target) : link_(win::Wide(link)), unixLink_(UnixName(link)) {
    const std::string unixTarget = UnixName(target);
    if (unixLink_.empty() || unixTarget.empty() || Exists(link_)) return;
    made_ = RunLinux("ln", "-s \"" + unixTarget + "\" \"" + unixLink_ + "\"", Exists, link_);
    shownAsReparsePoint_ = made_ && (GetFileAttributesW(link_.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  }
  ~LinuxLink() {
    if (made_) RunLinux("rm", "-f \"" + unixLink_ + "\"", Gone, link_);
  }
  LinuxLink(const LinuxLink&) = delete;
  LinuxLink& operator=(const LinuxLink&) = delete;

  bool Made() const { return made_; }
  bool ShownAsReparsePoint() const { return shownAsReparsePoint_; }

 private:
  std::wstring link_;
  std::string unixLink_;
  bool made_ = false;
  bool shownAsReparsePoint_ = false;
};

}  // namespace scratch
