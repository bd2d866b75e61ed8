#include "Background.h"

namespace cli {

BackgroundSink::BackgroundSink(records::Sink& out) : out_(out), thread_([this] { Loop(); }) {}

BackgroundSink::~BackgroundSink() { Stop(); }

void BackgroundSink::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundSink::Loop() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return full_ || stop_; });
    if (!full_) return;  // stopped with nothing left to write
    waiting_.swap(writing_);
    full_ = false;
    busy_ = true;
    changed_.notify_all();
    hold.unlock();
    std::exception_ptr error;
    try {
      out_.Write(writing_.data(), writing_.size());
    } catch (...) {
      error = std::current_exception();
    }
    hold.lock();
    busy_ = false;
    if (error) {
      error_ = error;
      changed_.notify_all();
      return;  // nothing more is written after a failure
    }
    changed_.notify_all();
  }
}

void BackgroundSink::Write(const char* data, size_t size) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return !full_ || error_; });
  if (error_) std::rethrow_exception(error_);
  waiting_.assign(data, size);
  full_ = true;
  changed_.notify_all();
}

void BackgroundSink::Finish() {
  {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return (!full_ && !busy_) || error_; });
  }
  Stop();
  if (error_) std::rethrow_exception(error_);
}

}  // namespace cli
