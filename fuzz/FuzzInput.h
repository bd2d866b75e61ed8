// Takes a fuzzer's bytes apart into the choices a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : p_(data), size_(size) {}

  // 0 once the bytes run out, so every input, however short, is a valid choice.
  uint32_t Number(size_t bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes && at_ < size_; ++i) value |= uint32_t{p_[at_++]} << (8 * i);
    return value;
  }
  // A value in [low, high].
  uint32_t Range(uint32_t low, uint32_t high) {
    uint32_t span = high - low;
    size_t bytes = span <= 0xFF ? 1 : span <= 0xFFFF ? 2 : 4;
    uint64_t value = Number(bytes);
    return low + static_cast<uint32_t>(span == UINT32_MAX ? value : value % (uint64_t{span} + 1));
  }
  // A text of up to `limit` bytes, its length chosen first.
  std::string Text(size_t limit) {
    size_t length = std::min<size_t>(Range(0, static_cast<uint32_t>(limit)), Left());
    std::string text(reinterpret_cast<const char*>(p_ + at_), length);
    at_ += length;
    return text;
  }
  std::string Rest() {
    std::string text(reinterpret_cast<const char*>(p_ + at_), Left());
    at_ = size_;
    return text;
  }
  size_t Left() const { return size_ - at_; }

 private:
  const uint8_t* p_;
  size_t size_;
  size_t at_ = 0;
};
