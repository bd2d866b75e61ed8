#include "engine/ReadAhead.h"

#include "engine/HandOffLock.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace handoff {

struct ReadAhead::Ring {
  std::unique_ptr<records::Source> source;
  size_t blockSize;
  records::BlockMemory memory;  // the blocks, one after another; not cleared: read into before taken
  std::vector<char*> blocks;
  std::vector<size_t> sizes;

  handoff::Lock lock;
  handoff::Condition filled;  // the reader has put a block, the end or a failure
  handoff::Condition freed;   // the converting thread has given a block back, or stops
  size_t readAt = 0;   // the converting thread's next block
  size_t inUse = 0;    // blocks filled and not yet given back, the one held included
  bool ended = false;  // the last block put was the end (size 0)
  bool stop = false;
  std::exception_ptr failure;

  void Fill() {
    size_t writeAt = 0;
    for (;;) {
      {
        std::unique_lock<handoff::Lock> hold(lock);
        freed.Wait(hold, [&] { return stop || inUse < blocks.size(); });
        if (stop) return;
      }
      // The block at writeAt is neither held nor waiting: it is this thread's until it is put.
      size_t got = 0;
      std::exception_ptr failed;
      try {
        got = source->Read(blocks[writeAt], blockSize);
      } catch (...) {
        failed = std::current_exception();
      }
      std::lock_guard<handoff::Lock> hold(lock);
      if (failed) {
        failure = failed;
      } else {
        sizes[writeAt] = got;
        ++inUse;
        writeAt = (writeAt + 1) % blocks.size();
      }
      filled.NotifyOne();
      if (failed || got == 0) return;
    }
  }
};

ReadAhead::ReadAhead(std::unique_ptr<records::Source> source, bool mayWaitForever, size_t blockSize,
                     size_t blocks)
    : ring_(std::make_shared<Ring>()), mayWaitForever_(mayWaitForever) {
  ring_->source = std::move(source);
  ring_->blockSize = std::max<size_t>(blockSize, 1);
  const size_t count = blocks == 0 ? 1 : std::max<size_t>(blocks, 2);
  ring_->memory = records::AllocateBlocks(count * ring_->blockSize);
  for (size_t i = 0; i < count; ++i) ring_->blocks.push_back(ring_->memory.get() + i * ring_->blockSize);
  ring_->sizes.assign(ring_->blocks.size(), 0);
  if (blocks == 0) return;  // read on the converting thread
  std::shared_ptr<Ring> ring = ring_;  // the thread's own share: it may outlive this object
  thread_ = std::thread([ring] { ring->Fill(); });
}

ReadAhead::~ReadAhead() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<handoff::Lock> hold(ring_->lock);
    ring_->stop = true;
  }
  ring_->freed.NotifyOne();
  if (mayWaitForever_)
    thread_.detach();
  else
    thread_.join();
}

ReadAhead::Block ReadAhead::Next() {
  current_ = {nullptr, 0};
  return Take();
}

size_t ReadAhead::Read(char* buffer, size_t size) {
  if (current_.size == 0) {
    current_ = Take();
    if (current_.size == 0) return 0;
  }
  size_t take = std::min(size, current_.size);
  std::memcpy(buffer, current_.data, take);
  current_.data += take;
  current_.size -= take;
  return take;
}

ReadAhead::Block ReadAhead::Take() {
  Ring& r = *ring_;
  if (!thread_.joinable()) {
    if (r.ended) return {nullptr, 0};
    size_t size = r.source->Read(r.blocks[0], r.blockSize);
    r.ended = size == 0;
    count_ += size;
    return {r.blocks[0], size};
  }
  std::unique_lock<handoff::Lock> hold(r.lock);
  if (holding_ && !r.ended) {
    r.readAt = (r.readAt + 1) % r.blocks.size();
    --r.inUse;
    holding_ = false;
    r.freed.NotifyOne();
  }
  if (r.ended) return {nullptr, 0};
  r.filled.Wait(hold, [&] { return r.inUse > 0 || r.failure; });
  if (r.inUse == 0) std::rethrow_exception(r.failure);
  holding_ = true;
  size_t size = r.sizes[r.readAt];
  if (size == 0) {
    r.ended = true;
    return {nullptr, 0};
  }
  count_ += size;
  return {r.blocks[r.readAt], size};
}

}  // namespace handoff
