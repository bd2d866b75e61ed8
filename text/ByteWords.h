// Eight bytes looked at as one machine word, for the loops that pass over runs of text: each
// answer is a mask with the high bit of every byte it holds for, exact byte by byte, so that it
// can be shifted onto a byte's neighbour. The bytes are read little-endian (memcpy), as on every
// processor the programs run on: byte k of the text is bits 8k..8k+7.
#pragma once

#include <cstdint>
#include <cstring>

namespace byte_words {

constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7Full;

constexpr uint64_t Broadcast(unsigned char b) { return 0x0101010101010101ull * b; }

inline uint64_t Load(const void* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The bytes that are zero (no borrow from one byte reaches the next, unlike the shorter trick).
constexpr uint64_t Zero(uint64_t w) { return ~(((w & kLowSeven) + kLowSeven) | w | kLowSeven); }

// The bytes equal to b.
constexpr uint64_t Equal(uint64_t w, unsigned char b) { return Zero(w ^ Broadcast(b)); }

// The bytes below 0x20, the control characters: bits 7, 6 and 5 all clear.
constexpr uint64_t Controls(uint64_t w) { return ~(w | (w << 1) | (w << 2)) & kHighBits; }

}  // namespace byte_words
