// Liang's algorithm: every pattern found in the word (with "." at its edges) gives the values
// between its letters; the largest value wins at each place, and an odd one allows a break there.
// The patterns, and every prefix of one, are put once (at the first word) in a hash table keyed
// by their letters, so that the patterns starting at a place are found one letter at a time and
// the search stops at the first prefix that no pattern has. The table is plain arrays: the program
// pays for the patterns' text and little code.
#include "engine/Hyphenation.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace hyphenation {

namespace {

// Letter codes: 0 the word's edge ("."), 1-32 а-я.
constexpr unsigned kEdge = 0;
inline unsigned Code(unsigned char c) {
  if (c == 0xA8 || c == 0xB8) c = 0xE5;  // ё as е
  if (c >= 0xC0 && c < 0xE0) c = static_cast<unsigned char>(c + 0x20);
  return c == '.' ? kEdge : c - 0xDF;
}

// The longest pattern, in letters (the edge counted): what kReach must cover.
constexpr size_t kLongestPattern = 7;
static_assert(kLongestPattern < kReach, "a break's value depends on letters within kReach of it");

// A key: a leading 1 bit, then 6 bits a letter code, so that keys of different lengths differ.
inline uint64_t Extend(uint64_t key, unsigned code) { return key << 6 | code; }

// Open addressing over a power of two of slots, more than the patterns' prefixes.
constexpr size_t kSlots = 1 << 14;
struct Slot {
  uint64_t key;     // 0: empty
  uint32_t values;  // 3 bits a place, the place before the first letter lowest
  uint32_t isPattern;
};

struct Table {
  Slot slots[kSlots];
};

inline size_t Hash(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 50) & (kSlots - 1); }

Slot& Place(Table& table, uint64_t key) {
  size_t at = Hash(key);
  while (table.slots[at].key != 0 && table.slots[at].key != key) at = (at + 1) & (kSlots - 1);
  return table.slots[at];
}

const Slot* Find(const Table& table, uint64_t key) {
  for (size_t at = Hash(key);; at = (at + 1) & (kSlots - 1)) {
    const Slot& slot = table.slots[at];
    if (slot.key == key) return &slot;
    if (slot.key == 0) return nullptr;
  }
}

// Reads the front-coded patterns (HyphenationPatterns.cpp): each is a letter telling how many
// characters it shares with the one before, then the rest of its TeX form.
void Build(Table& table) {
  std::memset(&table, 0, sizeof table);
  char pattern[32];
  size_t length = 0;
  for (const char* c = kPatterns; *c;) {
    length = static_cast<size_t>(*c++ - 'A');
    while (*c && !(*c >= 'A' && *c <= 'Z')) pattern[length++] = *c++;
    uint64_t key = 1;
    uint32_t values = 0;
    unsigned letters = 0;
    for (size_t i = 0; i < length; ++i) {
      const auto b = static_cast<unsigned char>(pattern[i]);
      if (b >= '0' && b <= '9') {
        values |= static_cast<uint32_t>(b - '0') << (3 * letters);
      } else {
        key = Extend(key, Code(b));
        ++letters;
        Slot& prefix = Place(table, key);
        prefix.key = key;
      }
    }
    Slot& slot = Place(table, key);
    slot.values = values;
    slot.isPattern = 1;
  }
}

// Made on the heap: a static table of this size would be stored in the program's file.
const Table& Patterns() {
  static const std::unique_ptr<Table> table = [] {
    auto built = std::make_unique<Table>();
    Build(*built);
    return built;
  }();
  return *table;
}

}  // namespace

void Breaks(const unsigned char* letters, size_t count, bool starts, bool ends, unsigned char* breaks) {
  std::memset(breaks, 0, count);
  if (count < (starts && ends ? 4u : 2u)) return;
  const Table& table = Patterns();
  // The word's codes with its edges: values[k] is the place before codes[k]. A stretch longer
  // than the buffers here is worked in parts that overlap by the patterns' reach.
  constexpr size_t kPart = 256;
  unsigned char codes[kPart + 2 * kReach + 2];
  uint8_t values[sizeof codes + 1];
  for (size_t partFrom = 0; partFrom < count; partFrom += kPart) {
    // Letters [from, to) of the stretch, with kReach more on each side where there are any.
    const size_t from = partFrom >= kReach ? partFrom - kReach : 0;
    const size_t to = partFrom + kPart + kReach < count ? partFrom + kPart + kReach : count;
    const bool edgeFirst = starts && from == 0, edgeLast = ends && to == count;
    size_t length = 0;
    if (edgeFirst) codes[length++] = kEdge;
    for (size_t i = from; i < to; ++i) codes[length++] = static_cast<unsigned char>(Code(letters[i]));
    if (edgeLast) codes[length++] = kEdge;
    std::memset(values, 0, length + 1);
    for (size_t at = 0; at < length; ++at) {
      uint64_t key = 1;
      for (size_t k = at; k < length && k - at < kLongestPattern; ++k) {
        key = Extend(key, codes[k]);
        const Slot* slot = Find(table, key);
        if (!slot) break;
        if (!slot->isPattern) continue;
        for (size_t j = 0; j <= k - at + 1; ++j) {
          const auto v = static_cast<uint8_t>(slot->values >> (3 * j) & 7);
          if (v > values[at + j]) values[at + j] = v;
        }
      }
    }
    // The place before letter i of the stretch is values[i - from + edgeFirst]; two letters at
    // least stay on each side of a break.
    const size_t first = starts ? 2 : 1, last = ends ? count - 1 : count;  // breaks in [first, last)
    const size_t partTo = partFrom + kPart < count ? partFrom + kPart : count;
    for (size_t i = partFrom < first ? first : partFrom; i < partTo && i < last; ++i)
      breaks[i] = values[i - from + edgeFirst] % 2;
  }
  if (starts && ends && count <= kLongestException) {  // an exception's own breaks instead
    for (const char* c = kExceptions; *c;) {
      unsigned char breaksOf[kLongestException + 1] = {};
      size_t letter = 0;
      bool same = true;
      for (; *c != ' '; ++c) {
        if (*c == '-') {
          if (letter <= kLongestException) breaksOf[letter] = 1;
        } else {
          same = same && letter < count && Code(static_cast<unsigned char>(*c)) == Code(letters[letter]);
          ++letter;
        }
      }
      ++c;
      if (same && letter == count) {
        std::memcpy(breaks, breaksOf, count);
        return;
      }
    }
  }
}

uint32_t CachedBreaks(std::unique_ptr<BreakCache>& cache, const unsigned char* letters, size_t count) {
  uint64_t low = 0, high = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t code = Code(letters[i]) - 1;
    if (i < 12) low |= code << (5 * i);
    else high |= code << (5 * (i - 12));
  }
  if (!cache) cache = std::make_unique<BreakCache>();
  BreakCache::Slot& slot =
      cache->slots[((low ^ high * 0x9E3779B97F4A7C15ull ^ count) * 0xC2B2AE3D27D4EB4Full) >> 52 & (BreakCache::kSlots - 1)];
  if (slot.count != count || slot.low != low || slot.high != high) {
    unsigned char breaks[kCachedLetters];
    Breaks(letters, count, true, true, breaks);
    slot.low = low;
    slot.high = high;
    slot.count = static_cast<uint32_t>(count);
    slot.breaks = 0;
    for (size_t i = 0; i < count; ++i) slot.breaks |= static_cast<uint32_t>(breaks[i]) << i;
  }
  return slot.breaks;
}

}  // namespace hyphenation
