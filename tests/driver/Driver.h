// Driving a program's windows from another process, as a user would: start it, find its
// windows, type into boxes, press buttons, answer its dialogs and read its status line.
// Clicks are posted, never sent, so that a click that opens a modal dialog does not block us.
#pragma once

#include "tests/support/FileBytes.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace uidriver {

// A POSIX path (as the build passes it) becomes the Z: path Wine gives it; others pass unchanged.
std::wstring WindowsPath(const std::string& path);

// Deletes a folder and everything in it (a test's own scratch folder); UTF-8 path.
void RemoveTree(const std::string& path);

// A file's bytes, read whole (the tests' one reader), or "<missing>" when it cannot be opened;
// and written whole.
using testsupport::ReadBytes;
void WriteBytes(const std::wstring& path, const std::string& bytes);
// The names (UTF-8) of everything a folder holds, files and folders alike, sorted.
std::vector<std::string> FolderEntries(const std::wstring& folder);

// Deletes HKLM\parent\name and everything below it, in the 32-bit and the 64-bit view alike
// (what a test wrote, or what the program under test recorded).
void DeleteMachineKey(const wchar_t* parent, const wchar_t* name);

// Polls every pollMs until cond holds; false when timeoutMs passes first.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 10000, int pollMs = 5);

// A started program; one still running when this is dropped is ended.
class Program {
 public:
  // environment: a CreateProcess environment block (name=value\0...\0\0), or empty for ours;
  // arguments follow the quoted program path on its command line.
  Program(const std::wstring& exe, const std::wstring& folder = L"", const std::wstring& environment = L"",
          const std::wstring& arguments = L"");
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program();
  DWORD Id() const { return info_.dwProcessId; }
  HANDLE Process() const { return info_.hProcess; }
  bool WaitExit(int timeoutMs);
  DWORD ExitCode() const;  // STILL_ACTIVE while it runs

 private:
  PROCESS_INFORMATION info_{};
};

// A command line's argument quoted as CommandLineToArgvW reads it back.
std::wstring QuoteArgument(const std::wstring& argument);
// A console program started with its standard streams on these handles (made inheritable by the
// caller), or on files opened here (an input that must exist, outputs made anew); not waited for.
// The handle owns the process; nullptr when it could not start. folder may be empty: ours.
HANDLE StartConsole(const std::wstring& exe, const std::vector<std::wstring>& arguments, const std::wstring& folder,
                    HANDLE in, HANDLE out, HANDLE err);
HANDLE StartConsole(const std::wstring& exe, const std::vector<std::wstring>& arguments, const std::wstring& folder,
                    const std::wstring& inFile, const std::wstring& outFile, const std::wstring& errFile);

// Any top-level window of process pid with this class, shown or hidden, enabled or not (a page
// of a wizard that is not up yet).
HWND FindAnyTopWindow(DWORD pid, const wchar_t* windowClass);
// A visible, enabled top-level window of process pid of this class (and caption, when given).
HWND FindTopWindow(DWORD pid, const wchar_t* windowClass, const wchar_t* caption = nullptr);
HWND WaitTopWindow(DWORD pid, const wchar_t* windowClass, const wchar_t* caption = nullptr, int timeoutMs = 10000);
// A descendant of this class (and text, when given), or with this control id.
HWND FindChild(HWND parent, const wchar_t* windowClass, const wchar_t* text = nullptr);
HWND FindChildById(HWND parent, int id);

std::wstring Text(HWND window);
void SetText(HWND window, const std::wstring& text);
void Click(HWND button);
void Sync(HWND window);  // returns once the window's thread has taken a message
// Returns once every message posted to the edit's thread before this call has been handled: a
// sent message can overtake posted ones, so a marker is posted behind them (the edit's text
// limit, set far beyond anything a user types) and awaited. False when the edit went away (its
// program ended) or the time passed first.
bool Drain(HWND edit, int timeoutMs = 60000);
// The status bar's simple text, read through a buffer inside the bar's own process.
std::wstring StatusText(HWND statusBar);
// A rectangle in the client coordinates of the window's parent.
RECT RectInParent(HWND window);

// The range's upper end and the position of a progress bar (its lower end is 0).
int ProgressMax(HWND bar);
int ProgressPosition(HWND bar);

// Drops files on a window as the shell does: a DROPFILES block with the paths, built inside the
// window's own process (an HDROP is memory of the process that reads it), posted as WM_DROPFILES.
void DropFiles(HWND window, const std::vector<std::wstring>& paths);

// Presses and releases a key through the system's input, as the keyboard would, after bringing
// the window to the front; keys that the system turns into other messages (F1 into WM_HELP)
// need this rather than a posted WM_KEYDOWN. The system's input goes to whatever is in front,
// so a window that cannot be brought there throws std::runtime_error before any key is pressed.
void PressKey(HWND window, WORD key);

// The system's open and save dialogs: the file-name box is id 0x47C, OK is id 1.
HWND WaitFileDialog(DWORD pid, const std::wstring& title, int timeoutMs = 10000);
std::wstring FileNameBox(HWND dialog);
// Puts a path into the file-name box.
void TypeFileName(HWND dialog, const std::wstring& path);
// Puts a path (when not empty) into the file-name box and presses OK.
void AcceptFileDialog(HWND dialog, const std::wstring& path = L"");
void PressButton(HWND dialog, int id);

// A message box: a #32770 with a static of id 65535 and no file-name box.
HWND FindMessageBox(DWORD pid);
HWND WaitMessageBox(DWORD pid, int timeoutMs = 10000);
std::wstring MessageBoxText(HWND box);
// Reads a message box, presses its OK and waits until it is gone; the text that it showed.
std::wstring AnswerMessageBox(HWND box);

}  // namespace uidriver
