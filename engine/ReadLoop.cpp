// The read loop: a source read in large blocks and fed to a writer, with the progress bar's steps
// counted wherever the blocks are cut, in memory that a thread with time to spare may make ahead
// (a Workspace).
#include <algorithm>
#include <limits>
#include <utility>

#include "engine/Kernels.h"
#include "engine/Records.h"

namespace records {

Progress::Progress(uint64_t size) : size_(size), step_(size / 32) {
  if (step_ == 0) step_ = 1;
  while ((size_ >> shift_) > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) ++shift_;
}

int32_t Progress::Position(uint64_t count) const {
  return static_cast<int32_t>(std::min(count, size_) >> shift_);
}

ProgressWriter::ProgressWriter(int32_t n, Sink& out, uint64_t size, std::function<void(uint64_t)> onProgress,
                               size_t batch, Layout layout, BlockMemory memory, SpareBatches spares)
    : writer_(n, out, batch, layout, std::move(memory), std::move(spares)),
      onProgress_(std::move(onProgress)),
      step_(onProgress_ ? Progress(size).Step() : std::numeric_limits<uint64_t>::max()),
      next_(step_) {}

void ProgressWriter::Feed(const char* data, size_t size) {
  size_t offset = 0;
  while (offset < size) {
    size_t take = static_cast<size_t>(std::min<uint64_t>(size - offset, next_ - count_));
    writer_.Feed(data + offset, take);
    offset += take;
    count_ += take;
    if (count_ == next_) {
      onProgress_(count_);
      next_ += step_;
    }
  }
}

namespace {
size_t BatchFor(size_t blockSize) { return std::max<size_t>(blockSize, 64 * 1024); }  // as large as the reads
size_t RoomFor(size_t blockSize) { return std::max<size_t>(blockSize, 1); }
void Touch(char* memory, size_t size) {
  for (size_t at = 0; at < size; at += 4096) memory[at] = 0;
}
}  // namespace

Workspace PrepareWorkspace(size_t blockSize) {
  Workspace w;
  const size_t room = RoomFor(blockSize), batch = BatchFor(blockSize) + kernels::kSlack;
  w.block = AllocateBlocks(room);
  w.batch = AllocateBlocks(batch);
  Touch(w.block.get(), room);
  Touch(w.batch.get(), batch);
  for (BlockMemory& spare : w.spares) {
    spare = AllocateBlocks(batch);
    Touch(spare.get(), batch);
  }
  w.blockSize = blockSize;
  return w;
}

void Convert(Source& in, uint64_t size, int32_t n, Sink& out, const std::function<void(uint64_t)>& onProgress,
             size_t blockSize, Layout layout, Workspace* workspace) {
  const bool prepared = workspace && workspace->blockSize == blockSize && workspace->block && workspace->batch;
  ProgressWriter writer(n, out, size, onProgress, BatchFor(blockSize), layout,
                        prepared ? std::move(workspace->batch) : nullptr,
                        prepared ? std::move(workspace->spares) : SpareBatches{});
  const size_t room = RoomFor(blockSize);
  // Not cleared: read into before it is fed.
  const BlockMemory block = prepared ? std::move(workspace->block) : AllocateBlocks(room);
  for (;;) {
    size_t got = in.Read(block.get(), room);
    if (got == 0) break;
    writer.Feed(block.get(), got);
  }
  writer.Finish();
}

}  // namespace records
