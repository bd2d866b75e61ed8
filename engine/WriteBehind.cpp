#include "engine/WriteBehind.h"

#include <system_error>

namespace handoff {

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
    handed_.Wait(hold, [&] { return stop_ || count_ > 0; });
    if (count_ == 0) return;  // the object goes with nothing left to write
    const Batch batch = pending_[first_];
    hold.unlock();
    std::exception_ptr failed;
    try {
      out_->Write(batch.data, batch.size);
    } catch (...) {
      failed = std::current_exception();
    }
    hold.lock();
    if (failed) {
      failure_ = failed;
      count_ = 0;  // the batches after it are not written: the run has failed
    } else {
      first_ = (first_ + 1) % pending_.size();
      --count_;
    }
    written_.NotifyOne();
  }
}

void WriteBehind::Wait() {
  std::unique_lock<Lock> hold(lock_);
  written_.Wait(hold, [&] { return count_ == 0; });
  if (failure_) std::rethrow_exception(failure_);
}

void WriteBehind::Hand(const char* data, size_t size) {
  {
    std::unique_lock<Lock> hold(lock_);
    written_.Wait(hold, [&] { return count_ < pending_.size() || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    if (size == 0) return;
    pending_[(first_ + count_) % pending_.size()] = {data, size};
    ++count_;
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

}  // namespace handoff
