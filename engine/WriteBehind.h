// Writing the records on a thread of their own, so that the writes overlap the conversion instead
// of taking turns with it (quorlane-cli's ReadAhead is its mirror).
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <thread>

#include "engine/HandOffLock.h"
#include "engine/Records.h"

namespace handoff {

// A sink that writes behind (records::Sink::Behind): the writer hands it full batches, which the
// thread writes into the sink underneath in their order, and fills another meanwhile; up to
// records::kBatchesBehind wait or are being written. Nothing is copied: a batch is written where
// the writer built it. A failure of the sink underneath is thrown on the converting thread by the
// next Hand, Wait or Write, and by every call after it; the batches handed after the failed one
// are not written.
//
// The object waits for a write in progress when it goes, so the sink underneath must outlive it,
// or at least every write: a sink may be given later (WriteInto), to a thread made ahead of the
// file that it is to write, and a later one after the writes to the first are waited for.
class WriteBehind : public records::Sink {
 public:
  WriteBehind();  // WriteInto before the first Hand or Write
  explicit WriteBehind(records::Sink& out);
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  ~WriteBehind() override;

  bool Behind() const override { return true; }
  void Hand(const char* data, size_t size) override;
  void Wait() override;
  void Write(const char* data, size_t size) override;
  void WriteInto(records::Sink& out);

 private:
  void Drain();

  records::Sink* out_ = nullptr;
  Lock lock_;
  Condition handed_;   // a batch is there to write, or the object goes
  Condition written_;  // a batch is written, or its write failed
  struct Batch {
    const char* data;
    size_t size;
  };
  // The batches handed and not yet written, a ring: the first is the one being written.
  std::array<Batch, records::kBatchesBehind> pending_{};
  size_t first_ = 0;
  size_t count_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

// A WriteBehind made in place, or null when no thread can be started: the caller then writes on
// its own thread.
WriteBehind* TryWriteBehind(std::optional<WriteBehind>& place);

}  // namespace handoff
