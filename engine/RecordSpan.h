// The batch as the record writer's loops hold it while they write straight into it (see
// RecordWriter::Span): the flush-and-rebase that every such loop takes when a line's bytes have
// passed the batch's capacity, and the preconditions that keep its stores inside the batch's
// slack. Inline, so that a loop keeps the three pointers in registers; only Flush is a call.
#pragma once

#include "engine/EngineChecks.h"
#include "engine/Kernels.h"
#include "engine/Records.h"

namespace records {

inline RecordWriter::Span RecordWriter::OpenSpan() {
  char* const base = batch_.get();
  return {base, base + capacity_, base + used_};
}

inline RecordWriter::Span RecordWriter::FlushAndRebase(char* out) {
  CloseSpan(out);
  Flush();
  return OpenSpan();
}

inline void RecordWriter::CloseSpan(char* out) {
  char* const base = batch_.get();
  QUORLANE_ENGINE_EXPECT(out >= base && out <= base + capacity_ + kernels::kSlack,
                         "the batch's stores stay within its capacity and its slack");
  used_ = static_cast<size_t>(out - base);
  if (used_ > capacity_) Flush();
}

}  // namespace records
