// Wrapped rows: every line cut at its spaces into rows of N bytes, each padded to N. For the
// player's widths the rows are taken a stretch at a time from bitmaps of the stretch's spaces and
// CRs, each row a few operations on 64 bits, chained from one row's start to the next; wider rows,
// and the last few of a block, go by a backward scan of each row's window. Only a row cut by the
// block's end waits, as a count and the bytes after its last space.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/EngineChecks.h"
#include "engine/Kernels.h"
#include "engine/RecordSpan.h"
#include "engine/Records.h"

namespace records {

using kernels::kBlankStep;
using kernels::kCr;
using kernels::kDirect;
using kernels::kHasAvx2Code;
using kernels::kWidePad;
using kernels::PutRow;
using kernels::RowBitmapsAvx2;
using kernels::Sse2;
using kernels::Words;

void RecordWriter::FeedWrapped(const char* p, const char* end) {
  if (vector_)
    FeedWrappedVectors(p, end);
  else
    FeedWrappedWith<Words>(p, end);
}

QUORLANE_SSE2_ENTRY void RecordWriter::FeedWrappedVectors(const char* p, const char* end) {
  FeedWrappedWith<Sse2>(p, end);
}

// Word wrap. For the player's widths, WrapRows takes rows straight from the block; otherwise, and
// near a block's end, a line's bytes are found between its line ends as in Feed and cut into rows
// by Wrap. A row whose N + 1 bytes lie in the block is settled there at once: its break is the
// last space of that window, found by one backward scan. Only a row cut by the block's end is
// carried over, as a count (rowSeen_) and the bytes after its last space (held_).
namespace {
// The widths whose rows are chained (NextRow below).
constexpr uint32_t kChainedWidth = 27;
// The widest rows taken from the bitmaps: a window of N + 1 bits, up to 7 bits into the 64 read.
constexpr uint32_t kRowBitmapWidth = 62;
}  // namespace

// Rows of the player's widths (N up to 62) from p, a row start with no row carried. The block is
// taken a stretch at a time: one pass over the stretch marks its spaces and its CRs in two
// bitmaps, and each row then reads its window from them, so that a row is a few operations on
// 64 bits, and a line's end need not be looked for apart. A row goes out as a fixed number of
// whole steps and space stores. Returns where it stopped, a row start; the last bytes of the
// block go the general way.
template <class K>
const char* RecordWriter::WrapRows(const char* p, const char* end) {
  if constexpr (K::kRowBitmaps)
    return WrapRowsVectors(p, end);
  else
    return p;
}

// Out of line: where the SSE2 build is flattened into its entries (the 32-bit release), the walks
// would otherwise be copied into every caller, five loops each time.
__attribute__((noinline)) QUORLANE_SSE2_ENTRY const char* RecordWriter::WrapRowsVectors(const char* p,
                                                                                       const char* end) {
  if (n_ > kRowBitmapWidth) return p;
  // Vectors over the window, fixed for the loop (the narrowest widths all chained).
  if (n_ < 16) return WrapRowsOf<Sse2, 1, true>(p, end);
  if (n_ <= kChainedWidth) return WrapRowsOf<Sse2, 2, true>(p, end);
  switch ((n_ + 1 + 15) / 16) {
    case 2: return WrapRowsOf<Sse2, 2, false>(p, end);
    case 3: return WrapRowsOf<Sse2, 3, false>(p, end);
    default: return WrapRowsOf<Sse2, 4, false>(p, end);
  }
}

namespace {
// Row starts per stretch. A row's window is read as the 64 bits from the byte of the bitmap that
// holds its start (and for the widest rows the byte after them: the start's bit may lie up to 7
// bits into the first byte), so the bitmaps run kRowReach bytes of text past the last row start.
constexpr size_t kStretch = 2048;
constexpr size_t kRowReach = 72;
constexpr size_t kStretchVectors = (kStretch + kRowReach + 63) / 64 * 4;
static_assert(kStretchVectors % 4 == 0, "the bitmaps are made four vectors a turn");
// A chained row's window and the next row's start: 7 + N + 2 + N bits, within one 64-bit load.
static_assert(7 + kChainedWidth + 2 + kChainedWidth <= 64, "chained rows read their window from one load");

// The bitmaps of one stretch, on the stack: their size is fixed, whatever the line's length.
struct StretchBits {
  uint16_t spaces[kStretchVectors];
  uint16_t crs[kStretchVectors];
};

// A row's window is read from the 64 bits that start at the bitmap's byte holding the row's
// first bit, `shift` bits (0 to 7) into them: N + 1 + 7 bits fit for N up to 56. For the widest
// rows (wide) the bits are shifted down to the row's first and the ninth byte fills the top.
inline uint64_t BitmapWord(const uint16_t* bitmap, size_t at) {
  uint64_t word;
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(bitmap) + at / 8, 8);
  return word;
}
inline uint64_t BitsFrom(const uint16_t* bitmap, size_t at) {
  const unsigned shift = at % 8;
  const unsigned char ninth = reinterpret_cast<const unsigned char*>(bitmap)[at / 8 + 8];
  // shift 0 takes none of the ninth byte: its bits go 8 places past the top.
  return BitmapWord(bitmap, at) >> shift | uint64_t{ninth} << 56 << (8 - shift);
}

// Offsets within a stretch are 32-bit: the compiler then takes a bit's position into an
// address without widening it first, a step less on the chain from one row's start to the next.
struct RowWalk {
  uint32_t at;         // the next row's start in the stretch
  char* out;           // where its record goes
  uint64_t endWindow;  // where its line may end: its window, but for its first byte when it opens the line
  // Chained: 64 bits of the bitmaps loaded by the row before, from its byte of them, and how far
  // this row's start lies past their first bit.
  uint32_t startInWords;
  uint64_t spaceWord, crWord;
};

// The row at w.at: the line's end if its window holds one, else its last space past the first
// byte, else N bytes.
//
// The rows are a chain: a row's start is known once the row before is worked out. For N up to 27
// (chained) the next row's window lies in the 64 bits from this row's byte of the bitmaps: it
// starts at most N + 2 bytes on, and that byte is at most 7 bits before this row's start, so it
// ends within 7 + N + 2 + N bits of it. Those bits are loaded while this row is worked out, and
// the next row only shifts them down: from one row's start to the next is a shift and a bit
// scan, with no load. Wider rows load their own window and do not shift it down to the row's
// first bit: the positions found count from the bitmap's byte (origin), a step off the chain.
// Whether the window holds the line's end is a branch: choosing without one puts more steps on
// the chain than the branch's misses cost.
template <class K, size_t kVectors, bool kChained>
inline void NextRow(RowWalk& w, const char* text, const StretchBits& bits, uint32_t width, uint64_t window) {
  constexpr size_t kSpan = 16 * kVectors;
  constexpr bool kWide = !kChained && kSpan > 57;
  uint32_t shift, origin;
  uint64_t spaces, crs;
  if constexpr (kChained) {
    spaces = w.spaceWord >> w.startInWords;
    crs = w.crWord >> w.startInWords;
    shift = 0;
    origin = w.at;
    w.spaceWord = BitmapWord(bits.spaces, w.at);
    w.crWord = BitmapWord(bits.crs, w.at);
  } else {
    shift = kWide ? 0 : w.at % 8;
    origin = w.at - shift;
    spaces = kWide ? BitsFrom(bits.spaces, w.at) : BitmapWord(bits.spaces, w.at);
    crs = kWide ? BitsFrom(bits.crs, w.at) : BitmapWord(bits.crs, w.at);
  }
  // A CR LF ends the line where a byte of the line stands before it; at the row's first byte,
  // only when the line is open.
  uint64_t ends = crs & (w.endWindow << shift);
  // A CR ends it only with an LF after it (within the window's N + 1 bytes and the one after
  // them, all in the stretch); a lone CR is a letter of the row. Looked at only where the window
  // holds a CR: the bitmaps are made quicker without the LFs.
  while (ends != 0 && text[origin + static_cast<uint32_t>(__builtin_ctzll(ends)) + 1] != '\n') ends &= ends - 1;
  const uint64_t breaks = spaces & ((window - 1) << shift);  // never the row's first byte
  uint32_t stop, next;  // where the row stops and the next one starts, from origin
  if (ends) {
    stop = static_cast<uint32_t>(__builtin_ctzll(ends));
    next = stop + 2;
  } else if (breaks) {
    stop = 63 ^ static_cast<uint32_t>(__builtin_clzll(breaks));
    next = stop + 1;
  } else {
    stop = next = shift + width;
  }
  const uint32_t row = stop - shift;
  // kSpan bytes copied whatever the row's length: kSpan spaces then cover what is not the row
  // (its padding is at most N, less than kSpan).
  const char* const p = text + w.at;
  for (size_t i = 0; i < kSpan; i += K::kStep) K::CopyStep(p + i, w.out + i);
  for (size_t i = 0; i < kSpan; i += K::kStep) K::CopyStep(kBlankStep, w.out + row + i);
  w.out += (ends >> shift & 1) ? 0 : width;  // a rest left empty by a line end at the row's start is no row
  w.at = origin + next;
  // Chained, the next row's bits lie `next` on from this row's, whose byte of the bitmaps starts
  // origin % 8 bits before it: its shift is known an addition after the bit scan, without waiting
  // for its start.
  if constexpr (kChained) w.startInWords = (origin & 7u) + next;
  w.endWindow = window - (ends != 0);  // window - 1: the window without its first byte
}
}  // namespace

template <class K, size_t kVectors, bool kChained>
const char* RecordWriter::WrapRowsOf(const char* p, const char* end) {
  const uint32_t width = n_;
  const uint64_t window = (uint64_t{1} << (width + 1)) - 1;  // the row's N + 1 bytes
  QUORLANE_ENGINE_EXPECT(width <= kRowBitmapWidth && (!kChained || width <= kChainedWidth),
                         "a row's window and the next row's start lie in the bits it reads");
  QUORLANE_ENGINE_EXPECT(width < 16 * kVectors, "a row and its padding lie in the whole steps copied for it");
  Span span = OpenSpan();
  RowWalk walk{0, span.out, lineOpen_ ? window : window - 1, 0, 0, 0};
  StretchBits bits;
  for (;;) {
    const size_t vectors = std::min(kStretchVectors, static_cast<size_t>(end - p) / 64 * 4);  // in the block
    if (vectors * 16 <= kRowReach) break;
    const auto stop = static_cast<uint32_t>(vectors * 16 - kRowReach);  // row starts below it have their windows
    if (kHasAvx2Code && avx2_)
      RowBitmapsAvx2(p, vectors, bits.spaces, bits.crs);
    else
      K::RowBitmaps(p, vectors, bits.spaces, bits.crs);
    walk.at = walk.startInWords = 0;
    walk.spaceWord = BitmapWord(bits.spaces, 0);
    walk.crWord = BitmapWord(bits.crs, 0);
    while (walk.at < stop) {
      if (walk.out > span.limit) walk.out = (span = FlushAndRebase(walk.out)).out;
      // A row takes a byte at least and writes N at most: rows that start below `until` start
      // with the batch not yet full, and the stores of a row stay within its slack.
      const size_t rows = static_cast<size_t>(span.limit - walk.out) / width + 1;
      const uint32_t until = stop - walk.at > rows ? walk.at + static_cast<uint32_t>(rows) : stop;
      do NextRow<K, kVectors, kChained>(walk, p, bits, width, window);
      while (walk.at < until);
    }
    p += walk.at;
  }
  lineOpen_ = walk.endWindow == window;
  CloseSpan(walk.out);
  return p;
}

template <class K>
void RecordWriter::FeedWrappedWith(const char* p, const char* end) {
  blockEnd_ = end;
  if (heldCr_ && p < end) {
    heldCr_ = false;
    if (*p == '\n' && lineOpen_) {  // a byte precedes the CR: the line is complete
      ++p;
      Wrap<K>(p, p, true);
    } else {
      WrapCr<K>();
    }
  }
  const char* line = p;
  for (const char* from = p; from < end;) {
    if (from == line && rowSeen_ == 0) line = from = WrapRows<K>(from, end);
    const char* cr = K::ScanCr(from, end);
    if (!cr) break;
    if (cr + 1 == end) {  // its LF, if any, comes with the next block
      Wrap<K>(line, cr, false);
      heldCr_ = true;
      return;
    }
    if (cr[1] == '\n' && (cr > line || lineOpen_)) {
      Wrap<K>(line, cr, true);
      line = from = cr + 2;
    } else {
      from = cr + 1;
    }
  }
  Wrap<K>(line, end, false);
  if (used_ > capacity_) Flush();
}

QUORLANE_SSE2_ENTRY void RecordWriter::WrapCrVectors() { WrapCr<Sse2>(); }

// The end of the text: a CR held at the last block's end is a letter of the line, and the tail's
// last row goes out as it is.
void RecordWriter::FinishWrapped() {
  if (heldCr_) {
    heldCr_ = false;
    if (vector_)
      WrapCrVectors();
    else
      WrapCr<Words>();
  }
  WriteHeld();
  rowSeen_ = 0;
  lineOpen_ = false;
}

// A held CR that turned out to be a letter of the line.
template <class K>
void RecordWriter::WrapCr() {
  const char* const blockEnd = blockEnd_;
  blockEnd_ = kCr + 1;
  Wrap<K>(kCr, kCr + 1, false);
  blockEnd_ = blockEnd;
}

void RecordWriter::WriteHeld() {
  Put(held_.data(), held_.size());
  held_.clear();
  if (held_.capacity() > kDirect) std::string().swap(held_);  // a long word's memory goes back
}

// Takes [p, end), bytes of the open line that cannot settle its open row: the row's N + 1 bytes
// are not all there yet. Everything before the last space that may break the row is in the row
// for certain and is written; from that space on it waits.
template <class K>
void RecordWriter::Absorb(const char* p, const char* end) {
  if (p == end) return;
  const char* from = rowSeen_ == 0 ? p + 1 : p;  // a row's first byte never breaks it
  const char* space = from < end ? K::LastSpace(from, end) : nullptr;
  if (space) {
    WriteHeld();
    Put(p, static_cast<size_t>(space - p));
    held_.assign(space, end);
  } else if (held_.empty()) {
    Put(p, static_cast<size_t>(end - p));
  } else {
    held_.append(p, end);
  }
  rowSeen_ += static_cast<uint64_t>(end - p);
  QUORLANE_ENGINE_EXPECT(rowSeen_ <= n_ && held_.size() <= rowSeen_,
                         "an open row holds at most N bytes, and waits for no more than it holds");
}

// Cuts [p, end), the next bytes of the open line, into rows; lineEnds: the line ends after them.
template <class K>
void RecordWriter::Wrap(const char* p, const char* end, bool lineEnds) {
  const uint64_t n = n_;
  if (p < end) lineOpen_ = true;
  // A row begun in an earlier block is settled first.
  while (rowSeen_ > 0) {
    const uint64_t need = n + 1 - rowSeen_;  // bytes that complete its window of N + 1
    const auto size = static_cast<uint64_t>(end - p);
    if (size < need) {
      if (!lineEnds) return Absorb<K>(p, end);
      WriteHeld();  // the rest of the line: its last row
      Put(p, static_cast<size_t>(size));
      EmitSpaces(n - (rowSeen_ + size));
      rowSeen_ = 0;
      lineOpen_ = false;
      return;
    }
    if (const char* space = K::LastSpace(p, p + need)) {  // every byte here is past the row's first
      WriteHeld();
      Put(p, static_cast<size_t>(space - p));
      EmitSpaces(n - (rowSeen_ + static_cast<uint64_t>(space - p)));
      p = space + 1;
      rowSeen_ = 0;
    } else if (!held_.empty()) {
      // The row ends at its last space so far; the bytes after it open the next row, and hold
      // no space that could break it.
      EmitSpaces(n - (rowSeen_ - held_.size()));
      rowSeen_ = held_.size() - 1;
      Put(held_.data() + 1, held_.size() - 1);
      held_.clear();
    } else {  // no space: the row is N bytes, a word cut
      Put(p, static_cast<size_t>(n - rowSeen_));
      p += n - rowSeen_;
      rowSeen_ = 0;
    }
  }
  // Rows whose window lies in this block: most by WrapRows (a line longer than a block comes
  // here after its carried row), the last few of the piece by the loops below.
  p = WrapRows<K>(p, end);
  if (n <= kWidePad) {  // the player's widths: straight into the batch, a word at a time
    Span span = OpenSpan();
    const size_t width = n_;
    while (static_cast<size_t>(end - p) > width) {
      if (span.out > span.limit) span = FlushAndRebase(span.out);
      const char* space = K::LastSpace(p + 1, p + width + 1);
      const size_t row = space ? static_cast<size_t>(space - p) : width;
      span.out = PutRow<K>(span.out, p, row, width, blockEnd_);
      p += space ? row + 1 : width;
    }
    if (lineEnds && p < end) {
      if (span.out > span.limit) span = FlushAndRebase(span.out);
      span.out = PutRow<K>(span.out, p, static_cast<size_t>(end - p), width, blockEnd_);
      p = end;
    }
    CloseSpan(span.out);
  }
  while (static_cast<uint64_t>(end - p) > n) {
    if (const char* space = K::LastSpace(p + 1, p + n + 1)) {
      const auto row = static_cast<size_t>(space - p);
      Put(p, row);
      EmitSpaces(n - row);
      p = space + 1;
    } else {
      Put(p, static_cast<size_t>(n));
      p += n;
    }
  }
  if (!lineEnds) return Absorb<K>(p, end);
  const auto rest = static_cast<size_t>(end - p);
  if (rest > 0) {
    Put(p, rest);
    EmitSpaces(n - rest);
  }
  lineOpen_ = false;
}

}  // namespace records
