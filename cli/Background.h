// Output written on a thread of its own, so that the time the system takes to store the records
// overlaps the conversion instead of following it.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "Records.h"

namespace cli {

// Takes each write into one of two buffers and hands it to a writer thread: the conversion runs
// at most one write ahead of the disk, so memory stays at two writes' worth. A failed write
// comes back as its exception at the next Write or at Finish.
class BackgroundSink : public records::Sink {
 public:
  explicit BackgroundSink(records::Sink& out);
  BackgroundSink(const BackgroundSink&) = delete;
  BackgroundSink& operator=(const BackgroundSink&) = delete;
  ~BackgroundSink() override;

  void Write(const char* data, size_t size) override;
  // Waits until everything has been written; throws what a write threw.
  void Finish();

 private:
  void Loop();
  void Stop();

  records::Sink& out_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::string waiting_;  // handed over, not yet taken by the writer
  std::string writing_;  // the writer's
  bool full_ = false;    // waiting_ holds a write
  bool busy_ = false;    // the writer is writing
  bool stop_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace cli
