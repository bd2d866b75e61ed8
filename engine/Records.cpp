#include "engine/Records.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/Processor.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

namespace records {

namespace {
constexpr size_t kSpaces = 64 * 1024;
const char* Spaces() {
  static const std::string spaces(kSpaces, ' ');
  return spaces.data();
}

// A line is copied into the batch a whole word at a time while its CR is looked for in the same
// word, and padded by whole-word stores of spaces: most lines are short, and a call into the C
// runtime per line cost more than the line (under Wine, msvcrt's memchr goes a byte at a time).
// Stores may run up to kSlack bytes past the batch's capacity; the batch is flushed once a
// line's bytes have passed it.
//
// The inner loops come in two builds, on the same templates: one over SSE2 vectors, one over
// plain 64-bit words. x86-64 always has SSE2; the 32-bit release may run on a processor without
// it (Windows 7 does not ask for it), so there the SSE2 build is compiled for SSE2 alone
// (kSse2Code) and taken only when the processor says it has SSE2 (VectorCodeInUse below).

// Plain 64-bit words: every processor.
struct Words {
  static constexpr size_t kStep = 8;
  static constexpr bool kRowBitmaps = false;  // the rows go by the general way
  // Copies kStep bytes from p to out; returns the offset of the first CR among them, or kStep.
  static size_t CopyToCr(const char* p, char* out) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = kOnes * 0x80, kCrs = kOnes * '\r';
    uint64_t word;
    std::memcpy(&word, p, 8);
    std::memcpy(out, &word, 8);
    word ^= kCrs;  // a CR becomes a zero byte
    // The lowest flagged byte is the first zero byte exactly (bytes above it may be flagged
    // wrongly); the byte order is little-endian on every target of this program.
    const uint64_t zeros = (word - kOnes) & ~word & kHighs;
    return zeros ? static_cast<size_t>(__builtin_ctzll(zeros)) / 8 : kStep;
  }
  static constexpr size_t kWide = kStep;
  static size_t CopyWideToCr(const char* p, char* out) { return CopyToCr(p, out); }
  static void StoreSpaces(char* out) {  // 64 spaces
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    for (int i = 0; i < 8; ++i) std::memcpy(out + 8 * i, &kBlanks, 8);
  }
  static void CopyStep(const char* from, char* to) {
    uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
  }
  // The first CR in [p, end), or nullptr.
  static const char* ScanCr(const char* p, const char* end) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = kOnes * 0x80, kCrs = kOnes * '\r';
    for (; end - p >= 8; p += 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      word ^= kCrs;
      if (const uint64_t zeros = (word - kOnes) & ~word & kHighs) return p + __builtin_ctzll(zeros) / 8;
    }
    for (; p < end; ++p)
      if (*p == '\r') return p;
    return nullptr;
  }
  // The last space in [from, to), or nullptr: a row's break is looked for from its far end.
  static const char* LastSpace(const char* from, const char* to) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kLows = kOnes * 0x7F, kHighs = kOnes * 0x80,
                       kBlanks = kOnes * ' ';
    for (; to - from >= 8; to -= 8) {
      uint64_t word;
      std::memcpy(&word, to - 8, 8);
      word ^= kBlanks;  // a space becomes a zero byte
      // Exact for every byte, not only the lowest: no carry crosses a byte here.
      if (const uint64_t zeros = ~(((word & kLows) + kLows) | word) & kHighs)
        return to - 8 + (63 - __builtin_clzll(zeros)) / 8;
    }
    while (to > from)
      if (*--to == ' ') return to;
    return nullptr;
  }
  static void RowBitmaps(const char*, size_t, uint16_t*, uint16_t*) {}
};

#if defined(__i386__) || defined(__x86_64__)
constexpr bool kHasSse2Code = true;
#if defined(__SSE2__)
#define QUORLANE_SSE2_CODE
#define QUORLANE_SSE2_ENTRY
#else
// Only these functions may use SSE2; the entries pull every loop they run into themselves, so
// that the vector helpers are inlined into code compiled for SSE2.
#define QUORLANE_SSE2_CODE __attribute__((target("sse2")))
#define QUORLANE_SSE2_ENTRY __attribute__((target("sse2"), flatten))
#endif

// SSE2 vectors of 16 bytes.
struct Sse2 {
  static constexpr size_t kStep = 16;
  static constexpr bool kRowBitmaps = true;
  QUORLANE_SSE2_CODE static size_t CopyToCr(const char* p, char* out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    return mask ? static_cast<size_t>(__builtin_ctz(mask)) : kStep;
  }
  // Two vectors at once, for the padded lines: a short line takes fewer steps, and lines of
  // nearby lengths the same number of them, so the branch on a line's end guesses right more often.
  static constexpr size_t kWide = 2 * kStep;
  QUORLANE_SSE2_CODE static size_t CopyWideToCr(const char* p, char* out) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), b);
    const __m128i cr = _mm_set1_epi8('\r');
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, cr))) |
                          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, cr))) << 16;
    return mask ? static_cast<size_t>(__builtin_ctz(mask)) : kWide;
  }
  QUORLANE_SSE2_CODE static void StoreSpaces(char* out) {
    const __m128i spaces = _mm_set1_epi8(' ');
    for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), spaces);
  }
  QUORLANE_SSE2_CODE static void CopyStep(const char* from, char* to) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  }
  // For long runs, four steps at a time.
  QUORLANE_SSE2_CODE static const char* ScanCr(const char* p, const char* end) {
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - p >= 64; p += 64) {
      const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), cr);
      const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), cr);
      const __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), cr);
      const __m128i d = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), cr);
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) break;
    }
    for (; end - p >= 16; p += 16)
      if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
              _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), cr))))
        return p + __builtin_ctz(mask);
    for (; p < end; ++p)
      if (*p == '\r') return p;
    return nullptr;
  }
  QUORLANE_SSE2_CODE static const char* LastSpace(const char* from, const char* to) {
    const __m128i space = _mm_set1_epi8(' ');
    for (; to - from >= 16; to -= 16)
      if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
              _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to - 16)), space))))
        return to - 16 + (31 - __builtin_clz(mask));
    while (to > from)
      if (*--to == ' ') return to;
    return nullptr;
  }
  // The bitmaps of a stretch of text for the row walk: bit i of spaces for a space at p[i], bit i
  // of crs for a CR; 16 bits a vector, so that each is one store. Four vectors a turn of the loop.
  QUORLANE_SSE2_CODE static void RowBitmaps(const char* p, size_t vectors, uint16_t* spaces, uint16_t* crs) {
    const __m128i space = _mm_set1_epi8(' '), cr = _mm_set1_epi8('\r');
    for (size_t i = 0; i < vectors; i += 4) {  // vectors is a multiple of 4
      for (size_t j = i; j < i + 4; ++j) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
        spaces[j] = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space)));
        crs[j] = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
      }
    }
  }
};
#if defined(__x86_64__)
// The bitmaps of a stretch as Sse2::RowBitmaps makes them, 32 bytes a compare: bit i of a 32-bit
// store is byte i of its 32, as two 16-bit stores of the SSE2 build have it (little-endian).
constexpr bool kHasAvx2Code = true;
__attribute__((target("avx2"))) void RowBitmapsAvx2(const char* p, size_t vectors, uint16_t* spaces, uint16_t* crs) {
  const __m256i space = _mm256_set1_epi8(' '), cr = _mm256_set1_epi8('\r');
  for (size_t j = 0; j < vectors; j += 2) {  // vectors is a multiple of 4
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16 * j));
    const auto s = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, space)));
    const auto c = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, cr)));
    std::memcpy(spaces + j, &s, 4);
    std::memcpy(crs + j, &c, 4);
  }
}
#endif
#else
constexpr bool kHasSse2Code = false;
#define QUORLANE_SSE2_ENTRY
using Sse2 = Words;  // never chosen: VectorCodeInUse is false here
#endif
#if !defined(__x86_64__)
constexpr bool kHasAvx2Code = false;
inline void RowBitmapsAvx2(const char*, size_t, uint16_t*, uint16_t*) {}  // never chosen: no AVX2 build
#endif

const char kBlankStep[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Copies size bytes, a step at a time; the last step overlaps the one before.
template <class K>
inline void CopyRun(char* to, const char* from, size_t size) {
  if (size < K::kStep) {
    for (size_t i = 0; i < size; ++i) to[i] = from[i];
    return;
  }
  size_t i = 0;
  for (; i + K::kStep <= size; i += K::kStep) K::CopyStep(from + i, to + i);
  if (i < size) K::CopyStep(from + size - K::kStep, to + size - K::kStep);
}
constexpr size_t kWidePad = 64;  // paddings up to this go out as whole words
// Writes a row of `row` bytes from p at out, padded with spaces to n <= kWidePad bytes, by whole
// steps and whole-word stores: up to kWidePad + kStep bytes past out + n may be written over.
// Whole steps may read past the row's bytes, never past blockEnd.
template <class K>
inline char* PutRow(char* out, const char* p, size_t row, size_t n, const char* blockEnd) {
  if (static_cast<size_t>(blockEnd - p) >= row + K::kStep) {
    for (size_t i = 0; i < row; i += K::kStep) K::CopyStep(p + i, out + i);
  } else {
    CopyRun<K>(out, p, row);
  }
  K::StoreSpaces(out + row);
  return out + n;
}
constexpr size_t kSlack = 256;
// A run this long without a CR is searched for its end in one go; one this long is written
// straight from the caller's block instead of being copied into the batch. No C runtime call
// either: under Wine its memchr goes a byte at a time.
template <class K>
constexpr size_t kLongRun = 16 * K::kStep;
constexpr size_t kDirect = 64 * 1024;
constexpr char kCr[] = "\r";

// x mod n for 32-bit x as two multiplications (the division it replaces
// is the dearest instruction of a short line): with M = floor((2^64 - 1) / n) + 1, the remainder
// is the high 64 bits of (M * x mod 2^64) * n. Built from 32 x 32 bit products, which the 32-bit
// release has too.
inline uint64_t Reciprocal(uint32_t n) { return UINT64_MAX / n + 1; }
inline uint32_t FastMod(uint32_t x, uint64_t reciprocal, uint32_t n) {
  const uint64_t low = reciprocal * x;
  const uint64_t lo = static_cast<uint64_t>(static_cast<uint32_t>(low)) * n;
  const uint64_t hi = (low >> 32) * n;
  return static_cast<uint32_t>((hi + (lo >> 32)) >> 32);
}

}  // namespace

namespace {
uint32_t CheckedLength(int32_t n) {
  if (n < 1)
    throw std::invalid_argument("the record length N must be at least 1, not " + std::to_string(n));
  return static_cast<uint32_t>(n);
}
}  // namespace

namespace {
std::atomic<bool> wordCodeForced{false};
std::atomic<bool> sse2Forced{false};
}  // namespace

void ForceWordCode(bool force) { wordCodeForced = force; }
void ForceSse2Only(bool force) { sse2Forced = force; }

bool Avx2CodeInUse() {
  static const bool avx2 = kHasAvx2Code && processor::HasAvx2();
  return avx2 && VectorCodeInUse() && !sse2Forced;
}

bool VectorCodeInUse() {
  static const bool sse2 = kHasSse2Code && processor::HasSse2();
  static const bool asked = [] {
    const char* words = std::getenv("QUORLANE_WORD_CODE");
    return words != nullptr && std::strcmp(words, "1") == 0;
  }();
  return sse2 && !asked && !wordCodeForced;
}

RecordWriter::RecordWriter(int32_t n, Sink& out, size_t batch, Layout layout, BlockMemory memory, SpareBatches spares)
    : n_(CheckedLength(n)),
      vector_(VectorCodeInUse()),
      avx2_(Avx2CodeInUse()),
      reciprocal_(Reciprocal(n_)),
      out_(out),
      // Not cleared: written before it is read.
      batch_(memory ? std::move(memory) : AllocateBlocks(std::max<size_t>(batch, 1) + kSlack)),
      handed_(std::move(spares)),
      capacity_(std::max<size_t>(batch, 1)),
      wrap_(layout == Layout::kWrapped) {}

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

// Pads a finished line of the given length at out, the batch's write position (at most kSlack -
// kWidePad bytes past its capacity); returns the new position. Inline: it runs for every line.
template <class K>
inline char* RecordWriter::Pad(char* out, uint64_t length) {
  const uint64_t n = n_;
  const uint64_t r = length <= UINT32_MAX ? FastMod(static_cast<uint32_t>(length), reciprocal_, n_) : length % n;
  if (r == 0) return out;
  const uint64_t pad = n - r;
  if (pad > kWidePad) return PadLong(out, pad);
  K::StoreSpaces(out);
  return out + pad;
}

char* RecordWriter::PadLong(char* out, uint64_t pad) {
  used_ = static_cast<size_t>(out - batch_.get());
  if (used_ > capacity_) Flush();
  EmitSpaces(pad);
  return batch_.get() + used_;
}

template <class K>
void RecordWriter::EndLine(uint64_t length) {
  lineLength_ = 0;
  const char* const out = Pad<K>(batch_.get() + used_, length);  // may flush
  used_ = static_cast<size_t>(out - batch_.get());
  if (used_ > capacity_) Flush();
}

void RecordWriter::Feed(const char* data, size_t size) {
  if (vector_)
    FeedVectors(data, data + size);
  else
    FeedWith<Words>(data, data + size);
}

QUORLANE_SSE2_ENTRY void RecordWriter::FeedVectors(const char* p, const char* end) { FeedWith<Sse2>(p, end); }

template <class K>
void RecordWriter::FeedWith(const char* p, const char* end) {
  if (wrap_)
    FeedWrapped<K>(p, end);
  else
    FeedPadded<K>(p, end);
}

template <class K>
void RecordWriter::FeedPadded(const char* p, const char* const end) {
  if (heldCr_ && p < end) {
    heldCr_ = false;
    if (*p == '\n' && lineLength_ >= 2) {  // a byte precedes the CR: the line is complete
      ++p;
      EndLine<K>(lineLength_ - 1);
    } else {
      Put("\r", 1);  // the CR stays in the line (it is counted already)
    }
  }
  char* base = batch_.get();
  char* limit = base + capacity_;
  char* out = base + used_;
  uint64_t length = lineLength_;
  size_t plain = 0;  // bytes of the current run copied without finding a CR
  for (;;) {
    if (out > limit) {
      used_ = static_cast<size_t>(out - base);
      Flush();
      out = base = batch_.get();
      limit = base + capacity_;
    }
    if (static_cast<size_t>(end - p) >= K::kWide) {
      const size_t k = K::CopyWideToCr(p, out);
      p += k;
      out += k;
      length += k;
      if (k == K::kWide) {
        plain += K::kWide;
        if (plain < kLongRun<K>) continue;
        // A long run: find its end at once, and copy or write it whole.
        plain = 0;
        const char* cr = K::ScanCr(p, end);
        const char* stop = cr ? cr : end;
        const size_t run = static_cast<size_t>(stop - p);
        if (run >= kDirect || run > capacity_ || out + run > limit) {
          used_ = static_cast<size_t>(out - base);
          Flush();
          out = base = batch_.get();
          limit = base + capacity_;
        }
        if (run >= kDirect || run > capacity_) {
          out_.Write(p, run);
        } else {
          CopyRun<K>(out, p, run);
          out += run;
        }
        p = stop;
        length += run;
        if (!cr) break;
      }
    } else {  // the block's last few bytes
      while (p < end && *p != '\r') {
        *out++ = *p++;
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
      out = Pad<K>(out, length);
      if (n_ > kWidePad) {  // the padding may have flushed
        base = batch_.get();
        limit = base + capacity_;
      }
      length = 0;
      p += 2;
    } else {
      *out++ = '\r';
      ++length;
      ++p;
    }
  }
  used_ = static_cast<size_t>(out - base);
  if (used_ > capacity_) Flush();
  lineLength_ = length;
}

void RecordWriter::Finish() {
  if (heldCr_) {
    heldCr_ = false;
    if (!wrap_)
      Put("\r", 1);
    else if (vector_)
      WrapCrVectors();
    else
      WrapCr<Words>();
  }
  if (wrap_) WriteHeld();  // the tail's last row, as it is
  rowSeen_ = 0;
  lineOpen_ = false;
  Flush();
  out_.Wait();
}

// Word wrap. For the player's widths, WrapRows takes rows straight from the block; otherwise, and
// near a block's end, a line's bytes are found between its line ends as in Feed and cut into rows
// by Wrap. A row whose N + 1 bytes lie in the block is settled there at once: its break is the
// last space of that window, found by one backward scan. Only a row cut by the block's end is
// carried over, as a count (rowSeen_) and the bytes after its last space (held_).

namespace {
// The widths whose rows are chained (NextRow below).
constexpr uint32_t kChainedWidth = 27;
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
  if (n_ > 62) return p;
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
constexpr size_t kStretchVectors = (kStretch + kRowReach + 63) / 64 * 4;  // a multiple of 4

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
  char* base = batch_.get();
  char* limit = base + capacity_;
  RowWalk walk{0, base + used_, lineOpen_ ? window : window - 1, 0, 0, 0};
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
      if (walk.out > limit) {
        used_ = static_cast<size_t>(walk.out - base);
        Flush();
        walk.out = base = batch_.get();
        limit = base + capacity_;
      }
      // A row takes a byte at least and writes N at most: rows that start below `until` start
      // with the batch not yet full, and the stores of a row stay within its slack.
      const size_t rows = static_cast<size_t>(limit - walk.out) / width + 1;
      const uint32_t until = stop - walk.at > rows ? walk.at + static_cast<uint32_t>(rows) : stop;
      do NextRow<K, kVectors, kChained>(walk, p, bits, width, window);
      while (walk.at < until);
    }
    p += walk.at;
  }
  lineOpen_ = walk.endWindow == window;
  used_ = static_cast<size_t>(walk.out - base);
  if (used_ > capacity_) Flush();
  return p;
}

template <class K>
void RecordWriter::FeedWrapped(const char* p, const char* end) {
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
    char* base = batch_.get();
    char* limit = base + capacity_;
    char* out = base + used_;
    const size_t width = n_;
    while (static_cast<size_t>(end - p) > width) {
      if (out > limit) {
        used_ = static_cast<size_t>(out - base);
        Flush();
        out = base = batch_.get();
        limit = base + capacity_;
      }
      const char* space = K::LastSpace(p + 1, p + width + 1);
      const size_t row = space ? static_cast<size_t>(space - p) : width;
      out = PutRow<K>(out, p, row, width, blockEnd_);
      p += space ? row + 1 : width;
    }
    if (lineEnds && p < end) {
      if (out > limit) {
        used_ = static_cast<size_t>(out - base);
        Flush();
        out = base = batch_.get();
        limit = base + capacity_;
      }
      out = PutRow<K>(out, p, static_cast<size_t>(end - p), width, blockEnd_);
      p = end;
    }
    used_ = static_cast<size_t>(out - base);
    if (used_ > capacity_) Flush();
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
  const size_t room = RoomFor(blockSize), batch = BatchFor(blockSize) + kSlack;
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
