// The record writer's batch: where the records gather, and how they reach the sink (written, or
// handed to a sink that writes behind while the next batch fills); the writer's making, feeding
// and finishing. The loops that fill the batch are in PaddedRecords.cpp and WrappedRows.cpp.
#include "engine/Records.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engine/Hyphenation.h"
#include "engine/Kernels.h"
#include "engine/RecordSpan.h"

namespace records {

using kernels::kSlack;

namespace {
constexpr size_t kSpaces = 64 * 1024;
const char* Spaces() {
  static const std::string spaces(kSpaces, ' ');
  return spaces.data();
}

uint32_t CheckedLength(int32_t n) {
  if (n < 1)
    throw std::invalid_argument("the record length N must be at least 1, not " + std::to_string(n));
  return static_cast<uint32_t>(n);
}
}  // namespace

RecordWriter::RecordWriter(int32_t n, Sink& out, size_t batch, Layout layout, BlockMemory memory, SpareBatches spares)
    : n_(CheckedLength(n)),
      vector_(VectorCodeInUse()),
      avx2_(Avx2CodeInUse()),
      reciprocal_(kernels::Reciprocal(n_)),
      out_(out),
      // Not cleared: written before it is read.
      batch_(memory ? std::move(memory) : AllocateBlocks(std::max<size_t>(batch, 1) + kSlack)),
      handed_(std::move(spares)),
      capacity_(std::max<size_t>(batch, 1)),
      wrap_(layout == Layout::kWrapped),
      hyphenate_(layout == Layout::kHyphenated) {}

RecordWriter::~RecordWriter() {
  // A batch still being written must outlive the write; a failure was told where it happened, or
  // the writer is left unfinished anyway.
  try {
    out_.Wait();
  } catch (...) {
  }
}

void RecordWriter::Put(const char* data, size_t size) {
  if (used_ + size <= capacity_) {
    std::memcpy(batch_.get() + used_, data, size);
    used_ += size;
    return;
  }
  Flush();
  if (size >= capacity_) {  // large runs skip the batch
    out_.Write(data, size);
    return;
  }
  std::memcpy(batch_.get(), data, size);
  used_ = size;
}

// To a sink that writes behind, the batch is handed and the one handed kBatchesBehind batches
// ago, whose write is over once Hand returns, is filled next: the loops take the batch's start
// anew after every flush. Out of line: it runs once a batch, and a copy inlined in each of the
// loops cost the program kilobytes for nothing.
__attribute__((noinline)) void RecordWriter::Flush() {
  if (used_ == 0) return;
  size_t used = used_;
  used_ = 0;
  if (!out_.Behind()) {
    out_.Write(batch_.get(), used);
    return;
  }
  BlockMemory& next = handed_[oldestHanded_];
  if (!next) next = AllocateBlocks(capacity_ + kSlack);
  out_.Hand(batch_.get(), used);
  std::swap(batch_, next);
  oldestHanded_ = (oldestHanded_ + 1) % handed_.size();
}

void RecordWriter::EmitSpaces(uint64_t count) {
  if (used_ + count <= capacity_) {
    std::memset(batch_.get() + used_, ' ', static_cast<size_t>(count));
    used_ += static_cast<size_t>(count);
    return;
  }
  while (count > 0) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, kSpaces));
    Put(Spaces(), chunk);
    count -= chunk;
  }
}

void RecordWriter::Feed(const char* data, size_t size) {
  if (hyphenate_)
    FeedHyphenated(data, data + size);
  else if (wrap_)
    FeedWrapped(data, data + size);
  else
    FeedPadded(data, data + size);
}

void RecordWriter::Finish() {
  if (hyphenate_) FinishHyphenated();
  if (heldCr_ && !wrap_) {
    heldCr_ = false;
    Put("\r", 1);  // the CR stays in the line (it is counted already)
  }
  if (wrap_) FinishWrapped();
  Flush();
  out_.Wait();
}

}  // namespace records
