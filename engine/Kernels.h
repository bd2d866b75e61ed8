// The engine's inner loops, written once over a kernel type K and built twice: over SSE2 vectors
// (Sse2) and over plain 64-bit words (Words), with the same output byte for byte; word wrap's
// bitmaps also once more over AVX2 vectors. Only the files of the record writer include this.
//
// Why each trick is there:
// * A line is copied into the batch a whole word at a time while its CR is looked for in the same
//   word (CopyToCr), and padded by whole-word stores of spaces (StoreSpaces): most lines are
//   short, and a call into the C runtime per line cost more than the line (under Wine, msvcrt's
//   memchr goes a byte at a time). No C runtime call in any loop, for the same reason.
// * Stores may run up to kSlack bytes past the batch's capacity, so that no store needs a bound
//   of its own; the batch is flushed once a line's bytes have passed it.
// * Two vectors at a time for padded lines (CopyWideToCr): lines of nearby lengths take the same
//   number of steps, and the branch on a line's end guesses right more often.
// * A long run without a CR is searched for its end in one go (ScanCr, four vectors a turn), and
//   one of kDirect bytes or more is written straight from the caller's block.
// * A row's break is looked for from the row's far end (LastSpace): one backward scan.
// * Word wrap's rows read their windows from bitmaps of a stretch's spaces and CRs (RowBitmaps),
//   16 bits a vector so that each is one store; with AVX2, 32 bits a compare.
// * L mod N takes two multiplications instead of a division (FastMod), the dearest instruction of
//   a short line, from 32 x 32 bit products that the 32-bit release has too.
// * x86-64 always has SSE2; the 32-bit release may run on a processor without it (Windows 7 does
//   not ask for it), so there the SSE2 build is compiled for SSE2 alone (QUORLANE_SSE2_CODE, and
//   QUORLANE_SSE2_ENTRY on the functions that pull every loop they run into themselves) and taken
//   only when the processor says it has SSE2 (VectorCodeInUse).
// * The byte order is little-endian on every target of this program: the bit tricks on words and
//   the bitmaps' 16- and 32-bit stores count on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/EngineChecks.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

namespace records::kernels {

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
inline constexpr bool kHasSse2Code = true;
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
    QUORLANE_ENGINE_EXPECT(vectors % 4 == 0, "a stretch is a multiple of 4 vectors");
    const __m128i space = _mm_set1_epi8(' '), cr = _mm_set1_epi8('\r');
    for (size_t i = 0; i < vectors; i += 4) {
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
inline constexpr bool kHasAvx2Code = true;
inline __attribute__((target("avx2"))) void RowBitmapsAvx2(const char* p, size_t vectors, uint16_t* spaces, uint16_t* crs) {
  QUORLANE_ENGINE_EXPECT(vectors % 4 == 0, "a stretch is a multiple of 4 vectors");
  const __m256i space = _mm256_set1_epi8(' '), cr = _mm256_set1_epi8('\r');
  for (size_t j = 0; j < vectors; j += 2) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16 * j));
    const auto s = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, space)));
    const auto c = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, cr)));
    std::memcpy(spaces + j, &s, 4);
    std::memcpy(crs + j, &c, 4);
  }
}
#endif
#else
inline constexpr bool kHasSse2Code = false;
#define QUORLANE_SSE2_ENTRY
using Sse2 = Words;  // never chosen: VectorCodeInUse is false here
#endif
#if !defined(__x86_64__)
inline constexpr bool kHasAvx2Code = false;
inline void RowBitmapsAvx2(const char*, size_t, uint16_t*, uint16_t*) {}  // never chosen: no AVX2 build
#endif

inline constexpr char kBlankStep[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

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
  QUORLANE_ENGINE_EXPECT(n <= kWidePad, "a row put by whole words is at most kWidePad wide");
  QUORLANE_ENGINE_EXPECT(row <= n, "a row is no longer than N");
  QUORLANE_ENGINE_EXPECT(p + row <= blockEnd, "a row's bytes lie in the block");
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
inline uint64_t Reciprocal(uint32_t n) {
  QUORLANE_ENGINE_EXPECT(n >= 1, "N is at least 1");
  return UINT64_MAX / n + 1;
}
inline uint32_t FastMod(uint32_t x, uint64_t reciprocal, uint32_t n) {
  const uint64_t low = reciprocal * x;
  const uint64_t lo = static_cast<uint64_t>(static_cast<uint32_t>(low)) * n;
  const uint64_t hi = (low >> 32) * n;
  return static_cast<uint32_t>((hi + (lo >> 32)) >> 32);
}


}  // namespace records::kernels
