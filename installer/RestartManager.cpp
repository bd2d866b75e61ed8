#include "installer/RestartManager.h"

#include "installer/ModalWait.h"
#include "win32/Handles.h"

#include "win32/SystemLibrary.h"
#include "win32/Text.h"

#include <windows.h>
#include <restartmanager.h>

#include <memory>

namespace install {

namespace {

using StartSession = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR[]);
using EndSession = DWORD(WINAPI*)(DWORD);
using RegisterResources = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR[], UINT, RM_UNIQUE_PROCESS[], UINT, LPCWSTR[]);
using GetList = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO[], LPDWORD);
using Shutdown = DWORD(WINAPI*)(DWORD, ULONG, RM_WRITE_STATUS_CALLBACK);

// One Restart Manager session with the files registered; ended with the object.
class Session {
 public:
  explicit Session(const std::vector<std::string>& files) {
    const auto start = win::SystemFunction<StartSession>(L"rstrtmgr.dll", "RmStartSession");
    const auto register_ = win::SystemFunction<RegisterResources>(L"rstrtmgr.dll", "RmRegisterResources");
    end_ = win::SystemFunction<EndSession>(L"rstrtmgr.dll", "RmEndSession");
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (!start || !register_ || !end_ || start(&handle_, 0, key) != ERROR_SUCCESS) return;
    open_ = true;
    std::vector<std::wstring> wide;
    for (const std::string& file : files) wide.push_back(win::Wide(file));
    std::vector<LPCWSTR> names;
    for (const std::wstring& name : wide) names.push_back(name.c_str());
    registered_ = register_(handle_, static_cast<UINT>(names.size()), names.data(), 0, nullptr, 0, nullptr) == ERROR_SUCCESS;
  }
  ~Session() {
    if (open_) end_(handle_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  bool Ready() const { return open_ && registered_; }
  DWORD Handle() const { return handle_; }

 private:
  DWORD handle_ = 0;
  EndSession end_ = nullptr;
  bool open_ = false, registered_ = false;
};

programs_in_use::Kind KindOf(RM_APP_TYPE type) {
  switch (type) {
    case RmMainWindow:
    case RmOtherWindow: return programs_in_use::Kind::kWindow;
    case RmConsole: return programs_in_use::Kind::kConsole;
    case RmService: return programs_in_use::Kind::kService;
    case RmExplorer: return programs_in_use::Kind::kExplorer;
    case RmCritical: return programs_in_use::Kind::kCritical;
    default: return programs_in_use::Kind::kUnknown;
  }
}

class SystemRestartManager : public FileHolders {
 public:
  std::vector<programs_in_use::Program> List(const std::vector<std::string>& files) override {
    std::vector<programs_in_use::Program> programs;
    const auto getList = win::SystemFunction<GetList>(L"rstrtmgr.dll", "RmGetList");
    Session session(files);
    if (!getList || !session.Ready()) return programs;
    std::vector<RM_PROCESS_INFO> found;
    // The list may grow between the call that sizes it and the one that fills it.
    for (int attempt = 0; attempt < 5; ++attempt) {
      UINT needed = 0, count = static_cast<UINT>(found.size());
      DWORD reasons = 0;
      const DWORD result = getList(session.Handle(), &needed, &count, found.data(), &reasons);
      if (result == ERROR_SUCCESS) {
        found.resize(count);
        break;
      }
      if (result != ERROR_MORE_DATA) return programs;
      found.resize(needed + 4);
    }
    for (const RM_PROCESS_INFO& info : found)
      programs.push_back({win::Utf8(info.strAppName), info.Process.dwProcessId, KindOf(info.ApplicationType)});
    return programs;
  }

  bool Close(const std::vector<std::string>& files) override {
    // Programs take their time to close (one may ask its user first): the Restart Manager waits
    // for them on a thread of its own while the pages keep answering.
    auto work = std::make_shared<Closing>();
    work->files = files;
    auto* handedOn = new std::shared_ptr<Closing>(work);
    win::Kernel thread(CreateThread(nullptr, 0, CloseOnThread, handedOn, 0, nullptr));
    if (!thread) {
      delete handedOn;
      return CloseNow(files);
    }
    return WaitAnswering(thread.Get(), kCloseTimeoutMs) && work->closed;
  }

 private:
  struct Closing {
    std::vector<std::string> files;
    bool closed = false;
  };
  // Long enough for every program to have been asked and to have ended; past it the thread is
  // left to finish alone, and what it closed is looked at again by the caller.
  static constexpr unsigned long kCloseTimeoutMs = 5 * 60 * 1000;

  static bool CloseNow(const std::vector<std::string>& files) {
    const auto shutdown = win::SystemFunction<Shutdown>(L"rstrtmgr.dll", "RmShutdown");
    Session session(files);
    return shutdown && session.Ready() && shutdown(session.Handle(), 0, nullptr) == ERROR_SUCCESS;
  }
  static DWORD WINAPI CloseOnThread(void* parameter) {
    const std::unique_ptr<std::shared_ptr<Closing>> work(static_cast<std::shared_ptr<Closing>*>(parameter));
    (*work)->closed = CloseNow((*work)->files);
    return 0;
  }
};

}  // namespace

FileHolders& RestartManager() {
  static SystemRestartManager manager;
  return manager;
}

}  // namespace install
