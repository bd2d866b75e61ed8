#include "installer/Handover.h"

#include "installer/Install.h"
#include "installer/InstallRecord.h"
#include "installer/InstallSteps.h"
#include "installer/Product.h"
#include "text/Paths.h"
#include "win32/Busy.h"
#include "win32/FileSystem.h"
#include "win32/Text.h"

#include <tlhelp32.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace install {

namespace {

std::string FolderOf(const std::wstring& file) { return win::Utf8(file.substr(0, file.find_last_of(L'\\'))); }

// An inherited handle comes as a number; anything else given as one is ignored.
HANDLE AsHandle(uint64_t value) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)); }

// Whether two paths lead to one folder, whatever names they use for it (a short name, \\?\,
// another case): the file system's own identity of each.
bool SameFolderOnDisk(const std::string& a, const std::string& b) {
  auto open = [](const std::string& path) {
    return win::File(CreateFileW(win::Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  };
  const win::File first = open(a), second = open(b);
  return first && second && win::SameFile(first.Get(), second.Get());
}

BeforeCopyStartHook& BeforeCopyStart() {
  static BeforeCopyStartHook hook;
  return hook;
}

// The process that started this one, 0 when it cannot be told.
DWORD ParentProcessId() {
  win::Kernel snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot || snapshot.Get() == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
    if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
  return 0;
}

}  // namespace

bool RunsFromProgramFolder() {
  std::string recorded, dateText;
  try {
    if (!ReadInstallRecord(recorded, dateText)) return false;
  } catch (const std::exception&) {
    return false;
  }
  return SameFolderOnDisk(FolderOf(win::OwnProgramPath()), recorded);
}

void UseBeforeCopyStart(BeforeCopyStartHook hook) { BeforeCopyStart() = std::move(hook); }

int HandOver(const tamberly::Command& command) {
  const int failed = static_cast<int>(tamberly::ExitCode::kHandoverFailed);
  const std::string folder = MakePrivateTempFolder();
  if (folder.empty()) return failed;
  const std::string copy = paths::Join(folder, product::kUninstaller);
  // The copy runs elevated: only the very bytes of this program may, held from the moment they
  // are written until the new process is seen to run that file.
  win::File held;
  try {
    const std::string bytes = OwnProgramBytes();
    WriteNewFile(copy, bytes);
    held = HoldFile(copy);
    if (BeforeCopyStart()) BeforeCopyStart()(copy);
    if (!held || !HoldsExactly(held.Get(), bytes)) throw std::runtime_error("changed");
  } catch (const std::exception&) {
    held.Reset();
    DeleteRetrying(copy);
    RemoveFolderRetrying(folder);
    return failed;
  }
  ReleaseOwnProgram();  // the copy moves this file out of the program folder
  // This process's current folder must not keep the program folder from being removed.
  SetCurrentDirectoryW(win::Wide(folder).c_str());

  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
    return failed;
  win::Kernel original(self);
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return failed;
  win::Kernel reading(readEnd), writing(writeEnd);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  const std::wstring program = win::Wide(copy);
  std::wstring commandLine = L"\"" + program + L"\" " +
                             win::Wide(tamberly::HandoverArgument(reinterpret_cast<uintptr_t>(self),
                                                                  reinterpret_cast<uintptr_t>(writeEnd)));
  if (!command.arguments.empty()) commandLine += L" " + win::Wide(command.arguments);
  // The copy inherits these two handles and nothing else of this process.
  HANDLE handed[] = {self, writeEnd};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> list(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return failed;
  const bool listed = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed,
                                                sizeof handed, nullptr, nullptr) != FALSE;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION info{};
  const std::wstring current = win::Wide(folder);
  // A virus scanner may hold the file just written for a moment.
  bool started = listed && win::RetryWhileBusy([&] {
                         return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                               EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED, nullptr,
                                               current.c_str(), &startup.StartupInfo, &info) != FALSE;
                       });
  DeleteProcThreadAttributeList(attributes);
  win::Kernel process(started ? info.hProcess : nullptr), thread(started ? info.hThread : nullptr);
  if (started && !RunsHeldImage(process.Get(), held.Get())) {
    TerminateProcess(process.Get(), static_cast<UINT>(failed));
    WaitForSingleObject(process.Get(), 5000);
    started = false;
  }
  held.Reset();
  if (!started) {
    DeleteRetrying(copy);
    RemoveFolderRetrying(folder);
    return failed;
  }
  ResumeThread(thread.Get());
  original.Reset();
  writing.Reset();  // the copy holds the only write end: its end is the pipe's end
  if (!command.quiet) return 0;

  DWORD result = 0, read = 0;
  if (ReadFile(reading.Get(), &result, sizeof result, &read, nullptr) && read == sizeof result)
    return static_cast<int>(result);
  return failed;
}

HandedOver::HandedOver(const tamberly::Command& command) {
  // Only what was inherited as what it claims to be is used.
  // A number that names some other process's handle, or none, is not the original's: this
  // copy would wait for the wrong process, or for itself.
  HANDLE process = AsHandle(command.originalProcess), pipe = AsHandle(command.resultPipe);
  const DWORD parent = ParentProcessId();
  if (parent != 0 && GetProcessId(process) == parent) original_ = win::Kernel(process);
  if (GetFileType(pipe) == FILE_TYPE_PIPE) result_ = win::File(pipe);
}

bool HandedOver::Valid() const { return original_ && result_; }

HandedOver::~HandedOver() { LeaveForRestart(); }

void HandedOver::LeaveForRestart() {
  if (left_) return;
  left_ = true;
  // This copy's folder was made for it alone, in the temporary folder: both go at the next restart.
  const std::wstring own = win::OwnProgramPath();
  const std::wstring temp = win::TempFolder();
  const std::string folder = FolderOf(own);
  if (temp.empty() || !SameFolder(FolderOf(temp + L"x"), FolderOf(win::Wide(folder))) ||
      folder.rfind("Tamberly-") != folder.find_last_of('\\') + 1)
    return;
  DeleteAtRestart(win::Utf8(own));
  DeleteAtRestart(folder);
}

void HandedOver::WaitForOriginal(unsigned long timeoutMs) {
  if (original_) WaitForSingleObject(original_.Get(), timeoutMs);
}

void HandedOver::Report(int exitCode) {
  LeaveForRestart();  // before the original ends: once it has, the run is over for whoever waits
  if (!result_) return;
  const DWORD code = static_cast<DWORD>(exitCode);
  DWORD written = 0;
  WriteFile(result_.Get(), &code, sizeof code, &written, nullptr);
  result_.Reset();
}

}  // namespace install
