#include "WriteBehind.h"

#include <system_error>

namespace handover {

WriteBehind::WriteBehind() : thread_([this] { Drain(); }) {}

WriteBehind::WriteBehind(records::Sink& out) : WriteBehind() { WriteInto(out); }

void WriteBehind::WriteInto(records::Sink& out) {
  Wait();
  std::lock_guard<Lock> hold(lock_);  // seen by the thread when it takes the next batch
  out_ = &out;
}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard<Lock> hold(lock_);
    stop_ = true;
  }
  handed_.NotifyOne();
  thread_.join();
}

void WriteBehind::Drain() {
  std::unique_lock<Lock> hold(lock_);
  for (;;) {
    handed_.Wait(hold, [&] { return stop_ || pending_; });
    if (!pending_) return;  // the object goes with nothing left to write
    const char* data = data_;
    const size_t size = size_;
    hold.unlock();
    std::exception_ptr failed;
    try {
      out_->Write(data, size);
    } catch (...) {
      failed = std::current_exception();
    }
    hold.lock();
    if (failed) failure_ = failed;
    pending_ = false;
    written_.NotifyOne();
  }
}

void WriteBehind::Wait() {
  std::unique_lock<Lock> hold(lock_);
  written_.Wait(hold, [&] { return !pending_; });
  if (failure_) std::rethrow_exception(failure_);
}

void WriteBehind::Hand(const char* data, size_t size) {
  Wait();
  if (size == 0) return;
  {
    std::lock_guard<Lock> hold(lock_);
    data_ = data;
    size_ = size;
    pending_ = true;
  }
  handed_.NotifyOne();
}

// A run written straight from the converting thread's block, after the batch before it.
void WriteBehind::Write(const char* data, size_t size) {
  Wait();
  out_->Write(data, size);
}

WriteBehind* TryWriteBehind(std::optional<WriteBehind>& place) {
  try {
    return &place.emplace();
  } catch (const std::system_error&) {
    return nullptr;
  }
}

}  // namespace handover
