// The window's conversion on a thread of its own: the text is read, converted and written at the
// engine's speed while the window's thread keeps answering the user and the system (a window
// that does not take its messages for seconds is "not responding" to Windows). The window's
// thread keeps everything that shows: the bar, and the question about characters that 1251
// lacks, asked once while the worker waits for the answer.
//
// Who owns what: the window's thread opens both files (a file that is refused is refused before
// the bar shows) and hands them to the worker, which from then on alone reads the source, writes
// the output, flushes it and gives it the target's name, or deletes it on any way out short of
// that. The window's thread waits for the worker's end inside Run, taking its messages meanwhile,
// so that the road through the dialogs goes on only once the output is settled.
#pragma once

#include "books/Book.h"
#include "engine/Records.h"
#include "engine/WriteBehind.h"
#include "files/WindowsFiles.h"
#include "text/Encoding.h"
#include "text/FileMessages.h"
#include "text/Utf8To1251.h"
#include "win32/App.h"
#include "win32/Handles.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace window_conversion {

struct Request {
  std::string sourcePath;
  std::string targetPath;
  int32_t n;
  records::Layout layout;
  // The source's encoding: any but 1251 is recoded to the player's code page on the way.
  codepage::Encoding from = codepage::Encoding::kWindows1251;
  bool joinLines = false;  // a hard-wrapped text's lines joined into paragraphs
  books::Kind book = books::Kind::kText;  // a book: its paragraphs, read from it as a book
};

// How a run ended when it threw nothing.
struct Outcome {
  bool cancelled = false;  // Cancel stopped it: the output is gone, the target as it was
  uint64_t replaced = 0;   // characters that 1251 lacks, replaced with the user's consent
};

class Conversion;

// A thread made ahead of the conversion that it is to run, while the user chooses: it starts (the
// system readies a new thread for every library of the process, which in a window's process takes
// milliseconds), makes the engine's memory and touches it (records::Workspace), starts the thread
// that is to write the records, and waits to be given its conversion. None of that is left for
// the conversion to wait for once the user has chosen. Dropped unused, it is woken with nothing to
// run and ends. A thread that could not be made is none: Start then makes its own.
class ReadyThread {
 public:
  ReadyThread();
  ReadyThread(const ReadyThread&) = delete;
  ReadyThread& operator=(const ReadyThread&) = delete;
  ~ReadyThread();

 private:
  friend class Conversion;
  struct Slot;
  static DWORD WINAPI Main(void* slot);
  // The thread given conversion to run; false when there is no thread (any more).
  bool Run(Conversion& conversion, win::Kernel& thread);

  Slot* slot_ = nullptr;  // the thread's own, which it deletes at its end
  win::Kernel thread_;
};

class Conversion {
 public:
  // Opens the source and makes the output beside the target, worded by texts. Throws
  // records::FileError (files::OutputError for the output) before anything is written.
  Conversion(const Request& request, const file_messages::FileTexts& texts);
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  // A worker still running is cancelled and waited for.
  ~Conversion();

  // The bar's range for this source.
  int32_t ProgressMax() const { return progress_.Max(); }

  // On the window's thread: starts the worker, which reads, converts and writes from then on
  // without the window's thread; what the window does meanwhile costs the conversion no time.
  // Throws when no thread can be started. Run starts it unless this has.
  void Start();
  // The same on a thread made ahead (ReadyThread), or on a new one when that has none.
  void Start(ReadyThread& ready);

  // On the window's thread: starts the worker unless Start has, and takes the application's
  // messages until it has ended. showProgress gets the bar's position as it moves, at most once a
  // frame of the screen (each a step's, and the last one at the end); ask is put the question at
  // the first character that 1251 lacks, while the worker waits for it.
  // Rethrows the worker's error: a file's (records::FileError) or the text's
  // (codepage::RecodeError).
  Outcome Run(win::Application& app, const std::function<void(int32_t position)>& showProgress,
              const std::function<bool(const codepage::Fault&)>& ask);

  // From a handler of the window's thread called during Run (the session is ending): stops the
  // worker at its next block and returns once the output is deleted, or, should the worker be
  // giving it the target's name already, once it has. The worker never waits for the window's
  // thread here, so this cannot deadlock.
  void Cancel();

 private:
  friend class ReadyThread;
  class Stopped;
  class CancellableSource;
  class CancellableInput;
  static DWORD WINAPI WorkerStart(void* self);
  // workspace and writer: the engine's memory (for the plain road's blocks) and the thread that
  // writes the records, made ahead by a ready thread; either may be missing, and is then made here.
  void Work(records::Workspace* workspace, handoff::WriteBehind* writer);
  bool AskFromWorker(const codepage::Fault& fault);
  void ThrowIfCancelled() const;
  void WaitForWorker();

  Request request_;
  win::File source_;                             // the worker's once it runs
  std::unique_ptr<files::PendingTarget> target_;  // the worker's once it runs
  uint64_t size_;
  records::Progress progress_;

  win::Kernel asked_;     // the worker has a question
  win::Kernel answered_;  // the window's thread has answered the question
  win::Kernel cancel_;
  win::Kernel worker_;    // the worker's thread, from Start to the end of Run
  // Set by the worker as its last touch of this object, once it has let both files go; the
  // thread's own end, which the system makes every library take note of, is not waited for.
  win::Kernel done_;
  std::atomic<bool> cancelled_{false};
  // The bar's last position, -1 before the first step; the window's thread looks at it every frame.
  std::atomic<int32_t> position_{-1};
  std::atomic<const codepage::Fault*> question_{nullptr};  // to be asked; the worker waits for the answer
  std::atomic<bool> answer_{false};
  // The worker's last word, read once it has ended (the wait for its end orders the two).
  std::exception_ptr error_;
  uint64_t replaced_ = 0;
};

}  // namespace window_conversion
