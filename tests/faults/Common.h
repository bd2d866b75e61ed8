// What the Windows fault tests share: files read and written whole, the converter's window
// driven through one conversion, quorlane-cli started with its streams in files, and a process
// ended the hard way.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Driver.h"

namespace faults {

using uidriver::ReadBytes;  // "<missing>" when it cannot be opened
using uidriver::WriteBytes;
bool Exists(const std::wstring& path);
// Short enough for a failure message: the size and a checksum, or "<missing>".
std::string Summary(const std::string& bytes);
// Every file below a folder (the folder's own path left off its names) with its size.
std::map<std::wstring, uint64_t> Listing(const std::wstring& folder);
std::string Show(const std::map<std::wstring, uint64_t>& listing);
// A scratch folder of the test's own under %TEMP%, made empty.
std::wstring ScratchFolder(const std::wstring& name);

// The converter's window, started from a folder of its own, driven as a user drives it.
class ConverterWindow {
 public:
  ConverterWindow(const std::wstring& exe, const std::wstring& folder);
  bool Up() const { return main_ != nullptr; }
  DWORD Pid() const { return program_->Id(); }
  uidriver::Program& Process() { return *program_; }
  HWND ProgressBar() const { return pb_; }
  // N, the source through the open dialog and the target through the save dialog; an overwrite
  // question is answered "yes". False when a dialog did not come.
  bool Start(const std::wstring& n, const std::wstring& source, const std::wstring& target);
  bool Idle();  // no dialog or box, the button back and the bar hidden
  bool WaitIdle(int timeoutMs = 60000);
  std::wstring Status();
  // The text of the message box that comes next (closed with OK), or "<no message box>".
  std::wstring CloseMessageBox(int timeoutMs = 60000);

 private:
  std::unique_ptr<uidriver::Program> program_;
  HWND main_ = nullptr, edlen_ = nullptr, button_ = nullptr, pb_ = nullptr, sb_ = nullptr;
};

// A console program with its standard input empty and its outputs in files beside each other.
struct Console {
  int code = -1;
  std::string out, err;
};
using uidriver::QuoteArgument;
using uidriver::StartConsole;
Console RunConsole(const std::wstring& exe, const std::vector<std::wstring>& arguments, const std::wstring& folder);

// Ends a process at once, as Task Manager's "End task" on a hung program or a shutdown does,
// and waits until it has gone and let go of its files.
void Kill(HANDLE process);

}  // namespace faults
