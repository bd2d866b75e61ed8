// Writing the records on a thread of their own, so that the writes overlap the conversion instead
// of taking turns with it: the mirror of ReadAhead.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

#include "Records.h"

namespace cli {

// A sink that writes behind (records::Sink::Behind): the writer hands it a full batch and fills
// its other batch while the thread writes this one into the sink underneath. Nothing is copied:
// the batch is written where the writer built it. A failure of the sink underneath is thrown on
// the converting thread by the next Hand, Wait or Write, and by every call after it.
//
// The object waits for a write in progress when it goes, so the sink underneath must outlive it.
class WriteBehind : public records::Sink {
 public:
  explicit WriteBehind(records::Sink& out);
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  ~WriteBehind() override;

  bool Behind() const override { return true; }
  void Hand(const char* data, size_t size) override;
  void Wait() override;
  void Write(const char* data, size_t size) override;

 private:
  void Drain();

  records::Sink& out_;
  std::mutex lock_;
  std::condition_variable handed_;   // a batch is there to write, or the object goes
  std::condition_variable written_;  // the batch is written, or its write failed
  const char* data_ = nullptr;       // the batch handed and not yet written
  size_t size_ = 0;
  bool pending_ = false;
  bool stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace cli
