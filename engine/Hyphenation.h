// Where a Russian word may be broken across rows: Liang's algorithm over the patterns of TeX's
// ruhyphen (HyphenationPatterns.cpp, made by scripts/make-hyphenation-table) and its exceptions.
// Plain C++ over Windows-1251 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace hyphenation {

// The patterns and exceptions in TeX's form, lowercase 1251, each followed by a space.
extern const char kPatterns[];
extern const char kExceptions[];

// A letter of a word here: a Cyrillic letter of 1251 (0xC0-0xFF, Ё 0xA8, ё 0xB8).
inline bool IsLetter(unsigned char c) { return c >= 0xC0 || c == 0xA8 || c == 0xB8; }

// The letters a pattern may reach past a break: a break's value depends only on the letters this
// near it (and on whether the word ends there).
constexpr size_t kReach = 8;
// The longest exception word: a longer word is never one.
constexpr size_t kLongestException = 8;

// Sets breaks[i] (1 <= i < count) to 1 where letters [0, count) may be broken before letter i,
// 0 elsewhere; breaks[0] is 0. The letters are a word's, or a stretch of one: starts and
// ends say whether the word starts at letters[0] and ends at letters[count - 1]. The word is read
// lowercased, ё as е; at least two letters stay on each side of a break. A stretch that does
// not start (end) with its word gives true values only for breaks at least kReach letters from
// that edge.
void Breaks(const unsigned char* letters, size_t count, bool starts, bool ends, unsigned char* breaks);

// The breaks of the words met lately, for a text whose words come again and again: whole words
// of up to kCachedLetters letters, by their letters lowercased. Breaks' result, from memory where
// it can be.
constexpr size_t kCachedLetters = 24;
// A word's letters as 5-bit codes (а-я, ё as е) in two words of 64 bits, its length apart: direct
// mapped by a hash of them, the slot's old word overwritten.
struct BreakCache {
  static constexpr size_t kSlots = 4096;
  struct Slot {
    uint64_t low = 0, high = 0;
    uint32_t breaks = 0;  // bit i: before letter i
    uint32_t count = 0;   // 0: empty
  };
  Slot slots[kSlots];
};

// The breaks of a whole word of 1 to kCachedLetters letters, bit i for a break before letter i.
uint32_t CachedBreaks(std::unique_ptr<BreakCache>& cache, const unsigned char* letters, size_t count);

}  // namespace hyphenation
