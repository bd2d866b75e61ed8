#include "converter/WindowConversion.h"

#include "converter/WindowMessages.h"
#include "text/Conversion.h"
#include "win32/MessagePump.h"
#include "win32/Text.h"

#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

namespace window_conversion {

namespace {

win::Kernel NewEvent(bool manualReset) {
  win::Kernel event(CreateEventW(nullptr, manualReset, FALSE, nullptr));
  if (!event) throw std::runtime_error(window_messages::kCannotStartConversion + win::ErrorText(GetLastError()));
  return event;
}

}  // namespace

// Thrown on the worker where it finds that it is to stop; never leaves it.
class Conversion::Stopped {};

// The file, looked at for a request to stop before every block: a block is the longest that the
// window's thread waits for the worker to let go.
class Conversion::CancellableSource : public records::Source {
 public:
  CancellableSource(const Conversion& owner, HANDLE file, const std::string& path)
      : owner_(owner), file_(file, path) {}
  size_t Read(char* buffer, size_t size) override {
    owner_.ThrowIfCancelled();
    return file_.Read(buffer, size);
  }

 private:
  const Conversion& owner_;
  files::FileSource file_;
};

Conversion::Conversion(const Request& request, const file_messages::FileTexts& texts)
    : request_(request),
      source_(files::OpenSource(request.sourcePath, texts)),
      target_(std::make_unique<files::PendingTarget>(request.targetPath, source_.Get(), texts)),
      size_(files::FileSize(source_.Get(), request.sourcePath)),
      progress_(size_),
      asked_(NewEvent(false)),
      answered_(NewEvent(false)),
      cancel_(NewEvent(true)),
      done_(NewEvent(true)) {}

Conversion::~Conversion() {
  if (worker_) Cancel();
}

void Conversion::WaitForWorker() {
  if (worker_) WaitForSingleObject(done_.Get(), INFINITE);
}

void Conversion::ThrowIfCancelled() const {
  if (cancelled_) throw Stopped();
}

void Conversion::Cancel() {
  cancelled_ = true;
  SetEvent(cancel_.Get());
  WaitForWorker();
}

bool Conversion::AskFromWorker(const codepage::Fault& fault) {
  question_ = &fault;  // the fault's bytes stay where they are while this thread waits
  SetEvent(asked_.Get());
  const HANDLE either[] = {answered_.Get(), cancel_.Get()};
  const DWORD woken = WaitForMultipleObjects(2, either, FALSE, INFINITE);
  question_ = nullptr;  // unless the window's thread took it already
  if (woken != WAIT_OBJECT_0) throw Stopped();
  return answer_;
}

DWORD WINAPI Conversion::WorkerStart(void* self) {
  static_cast<Conversion*>(self)->Work(nullptr, nullptr);
  return 0;
}

void Conversion::Work(records::Workspace* workspace, handoff::WriteBehind* writer) {
  // Let go on this thread, before the end is signalled: unless committed, the output is deleted.
  win::File source = std::move(source_);
  std::unique_ptr<files::PendingTarget> target = std::move(target_);
  uint64_t replaced = 0;
  std::exception_ptr error;
  try {
    CancellableSource file(*this, source.Get(), request_.sourcePath);
    files::FileSink targetFile(target->Handle(), request_.targetPath);
    conversion::Settings settings{.n = request_.n, .layout = request_.layout, .fromUtf8 = request_.fromUtf8};
    if (request_.fromUtf8) {
      settings.recodeFault = window_messages::RecodeFault;
      settings.replaceMissing = [this](const codepage::Fault& fault) { return AskFromWorker(fault); };
      // Recoded, small blocks keep the engine's count close to the file's, which the bar follows.
      settings.blockSize = 64 * 1024;
    }
    const uint64_t replacedHere = conversion::Run(
        file, size_, targetFile, settings,
        // Read by the window's thread at its next frame: a wake for every step would cost this
        // thread a trip to the system, and the window's thread a turn of its loop, 32 times a run.
        [this](uint64_t sourceBytes) { position_ = progress_.Position(sourceBytes); },
        {.workspace = workspace, .writer = writer});
    ThrowIfCancelled();
    target->Commit();
    replaced = replacedHere;
  } catch (const Stopped&) {
    // As asked: the output is deleted below like that of a failed run, and nothing is reported.
  } catch (...) {
    error = std::current_exception();
  }
  target.reset();
  source.Reset();
  error_ = error;
  replaced_ = replaced;
  SetEvent(done_.Get());  // nothing of this object is touched after it
}

struct ReadyThread::Slot {
  win::Kernel go = NewEvent(true);  // the conversion is set, or there is none
  Conversion* conversion = nullptr;  // set before go
  records::Workspace workspace;
  std::optional<handoff::WriteBehind> writer;
};

ReadyThread::ReadyThread() {
  try {
    slot_ = new Slot;
  } catch (const std::exception&) {
    return;  // none: a conversion makes its own thread
  }
  thread_.Reset(CreateThread(nullptr, 0, Main, slot_, 0, nullptr));
  if (!thread_) {
    delete slot_;
    slot_ = nullptr;
  }
}

ReadyThread::~ReadyThread() {
  if (thread_) SetEvent(slot_->go.Get());  // nothing to run: it ends at once
}

DWORD WINAPI ReadyThread::Main(void* slot) {
  std::unique_ptr<Slot> own(static_cast<Slot*>(slot));
  try {
    own->workspace = records::PrepareWorkspace(records::kBlockSize);
  } catch (const std::bad_alloc&) {
    // the conversion makes its memory itself, and says so if there is none
  }
  handoff::TryWriteBehind(own->writer);
  WaitForSingleObject(own->go.Get(), INFINITE);
  if (own->conversion) own->conversion->Work(&own->workspace, own->writer ? &*own->writer : nullptr);
  return 0;
}

bool ReadyThread::Run(Conversion& conversion, win::Kernel& thread) {
  if (!thread_) return false;
  slot_->conversion = &conversion;
  if (!SetEvent(slot_->go.Get())) {
    slot_->conversion = nullptr;
    return false;  // still waiting: the destructor tries again, and it ends with nothing to do
  }
  thread = std::move(thread_);
  return true;
}

void Conversion::Start(ReadyThread& ready) {
  if (worker_) return;
  if (!ready.Run(*this, worker_)) Start();
}

void Conversion::Start() {
  if (worker_) return;
  worker_.Reset(CreateThread(nullptr, 0, WorkerStart, this, 0, nullptr));
  if (!worker_) throw std::runtime_error(window_messages::kCannotStartConversion + win::ErrorText(GetLastError()));
}

Outcome Conversion::Run(win::Application& app, const std::function<void(int32_t)>& showProgress,
                        const std::function<bool(const codepage::Fault&)>& ask) {
  Start();
  // The worker's steps are looked at once a frame of the screen, not woken for: a bar's move costs
  // its window a repaint (under Wine a trip to its server and the X server too, taken from the
  // conversion's share of the processor), and a step comes faster than a screen shows it. A step
  // that comes within a frame of the last move waits for the frame's end, or for a later step.
  constexpr ULONGLONG kFrameMs = 16;
  int32_t shown = -1;
  ULONGLONG shownAt = 0;
  const auto show = [&](bool last) {
    const int32_t position = position_;
    if (position < 0 || position == shown) return;
    const ULONGLONG now = GetTickCount64();
    if (!last && now - shownAt < kFrameMs) return;
    showProgress(shown = position);
    shownAt = now;
  };
  // How long the loop may sleep before it looks at the worker's steps again: until the end of the
  // frame of the last move, or a whole frame.
  const auto untilLook = [&]() -> DWORD {
    const ULONGLONG since = GetTickCount64() - shownAt;
    return static_cast<DWORD>(since < kFrameMs ? kFrameMs - since : kFrameMs);
  };
  const HANDLE events[] = {done_.Get(), asked_.Get()};
  const auto takeMessages = [&] { app.ProcessMessages(); };
  for (;;) {
    if (win::WaitAnswering(events, untilLook(), takeMessages) == 0) break;
    app.ProcessMessages();
    show(false);
    // Taken, so that it is asked once however often the loop wakes.
    const codepage::Fault* question = question_.exchange(nullptr);
    if (question && !cancelled_) {
      answer_ = ask(*question);
      SetEvent(answered_.Get());
    }
  }
  worker_.Reset();
  show(true);  // where the worker's last step left the bar
  if (error_ && !cancelled_) std::rethrow_exception(error_);  // no box while the session ends
  return {cancelled_, replaced_};
}

}  // namespace window_conversion
