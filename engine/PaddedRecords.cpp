// Padded records: every line as it is, padded with spaces to the next multiple of N. The line is
// copied into the batch a wide step at a time while its CR is looked for in the same step, and
// its padding stored as whole words of spaces: only L mod N matters, so that memory stays the
// batch's whatever the line's length. A long run without a CR is found whole and copied, or
// written straight from the block.
#include <cstdint>

#include "engine/EngineChecks.h"
#include "engine/Kernels.h"
#include "engine/RecordSpan.h"
#include "engine/Records.h"

namespace records {

using kernels::CopyRun;
using kernels::kDirect;
using kernels::kLongRun;
using kernels::kSlack;
using kernels::kWidePad;
using kernels::Sse2;
using kernels::Words;

void RecordWriter::FeedPadded(const char* p, const char* end) {
  if (vector_)
    FeedPaddedVectors(p, end);
  else
    FeedPaddedWith<Words>(p, end);
}

QUORLANE_SSE2_ENTRY void RecordWriter::FeedPaddedVectors(const char* p, const char* end) {
  FeedPaddedWith<Sse2>(p, end);
}

// Pads a finished line of the given length at out, the batch's write position (at most kSlack -
// kWidePad bytes past its capacity); returns the new position. Inline: it runs for every line.
template <class K>
inline char* RecordWriter::Pad(char* out, uint64_t length) {
  QUORLANE_ENGINE_EXPECT(out <= batch_.get() + capacity_ + kSlack - kWidePad,
                         "a line's padding is stored within the batch's slack");
  const uint64_t n = n_;
  const uint64_t r = length <= UINT32_MAX ? kernels::FastMod(static_cast<uint32_t>(length), reciprocal_, n_) : length % n;
  if (r == 0) return out;
  const uint64_t pad = n - r;
  if (pad > kWidePad) return PadLong(out, pad);
  K::StoreSpaces(out);
  return out + pad;
}

char* RecordWriter::PadLong(char* out, uint64_t pad) {
  CloseSpan(out);
  EmitSpaces(pad);
  return batch_.get() + used_;
}

template <class K>
void RecordWriter::EndLine(uint64_t length) {
  lineLength_ = 0;
  CloseSpan(Pad<K>(batch_.get() + used_, length));  // may flush
}

template <class K>
void RecordWriter::FeedPaddedWith(const char* p, const char* const end) {
  if (heldCr_ && p < end) {
    heldCr_ = false;
    if (*p == '\n' && lineLength_ >= 2) {  // a byte precedes the CR: the line is complete
      ++p;
      EndLine<K>(lineLength_ - 1);
    } else {
      Put("\r", 1);  // the CR stays in the line (it is counted already)
    }
  }
  Span span = OpenSpan();
  uint64_t length = lineLength_;
  size_t plain = 0;  // bytes of the current run copied without finding a CR
  for (;;) {
    if (span.out > span.limit) span = FlushAndRebase(span.out);
    if (static_cast<size_t>(end - p) >= K::kWide) {
      const size_t k = K::CopyWideToCr(p, span.out);
      p += k;
      span.out += k;
      length += k;
      if (k == K::kWide) {
        plain += K::kWide;
        if (plain < kLongRun<K>) continue;
        // A long run: find its end at once, and copy or write it whole.
        plain = 0;
        const char* cr = K::ScanCr(p, end);
        const char* stop = cr ? cr : end;
        const size_t run = static_cast<size_t>(stop - p);
        if (run >= kDirect || run > capacity_ || span.out + run > span.limit) span = FlushAndRebase(span.out);
        if (run >= kDirect || run > capacity_) {
          out_.Write(p, run);
        } else {
          CopyRun<K>(span.out, p, run);
          span.out += run;
        }
        p = stop;
        length += run;
        if (!cr) break;
      }
    } else {  // the block's last few bytes
      while (p < end && *p != '\r') {
        *span.out++ = *p++;
        ++length;
      }
      if (p == end) break;
    }
    plain = 0;
    // p is at a CR.
    if (p + 1 == end) {  // its LF, if any, comes with the next block
      heldCr_ = true;
      ++length;
      ++p;
      break;
    }
    if (p[1] == '\n' && length != 0) {
      span.out = Pad<K>(span.out, length);
      if (n_ > kWidePad) {  // the padding may have flushed
        span.base = batch_.get();
        span.limit = span.base + capacity_;
      }
      length = 0;
      p += 2;
    } else {
      *span.out++ = '\r';
      ++length;
      ++p;
    }
  }
  CloseSpan(span.out);
  lineLength_ = length;
}

}  // namespace records
