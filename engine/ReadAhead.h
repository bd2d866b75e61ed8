// Reading a few large blocks ahead of the conversion, on a thread of its own, so that waiting for
// the source overlaps converting and writing instead of taking turns with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/Records.h"

namespace handoff {

// Holds a small ring of blocks (memory stays at blocks x blockSize whatever the source) that a
// reader thread fills from the source while the converting thread takes them. Next hands a block
// over as it was read, without a copy; Read copies, for the filters that rework the text anyway.
//
// A failure of the source on the reader thread reaches the converting thread where it happened in
// the text: every block read before it is taken first, then the same exception is thrown, from
// every later call too.
//
// A file is read to the end of its current block and the thread is waited for when the conversion
// stops early. A pipe, console or device (mayWaitForever) can keep a read waiting for as long as
// its writer likes: the thread is then left to end by itself when that read returns. It owns the
// source and the ring, so the source must own whatever it reads from (a handle of its own).
class ReadAhead : public records::Source {
 public:
  struct Block {
    const char* data;
    size_t size;
  };

  // blocks = 0: no thread, each block is read on the converting thread when it is asked for.
  ReadAhead(std::unique_ptr<records::Source> source, bool mayWaitForever,
            size_t blockSize = 1 << 20, size_t blocks = 3);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() override;

  // The next block, valid until the next call; size 0 at the end of the text. A run takes its
  // text either by Next or by Read, not by both.
  Block Next();
  size_t Read(char* buffer, size_t size) override;
  // Bytes handed to the converting thread so far.
  uint64_t Count() const { return count_; }

 private:
  struct Ring;
  Block Take();

  std::shared_ptr<Ring> ring_;
  std::thread thread_;
  bool mayWaitForever_;
  bool holding_ = false;  // the converting thread has the block at the ring's read index
  Block current_{nullptr, 0};  // what Read has not yet copied out of the held block
  uint64_t count_ = 0;
};

}  // namespace handoff
