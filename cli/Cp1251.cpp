#include "Cp1251.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace cli {

namespace {

// 0x80..0xBF of code page 1251: the letters of other Cyrillic alphabets and the typographic
// signs. 0x98 is unassigned.
const char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

std::string Hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

int To1251(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<int>(c - 0x0410 + 0xC0);
  for (int i = 0; i < 64; ++i)
    if (kHigh[i] != 0 && kHigh[i] == c) return 0x80 + i;
  return -1;
}

Utf8To1251::Utf8To1251(records::Source& in, std::string name, size_t block)
    : in_(in), name_(std::move(name)), in_block_(std::max<size_t>(block, 4)) {}

// Keeps the unconverted bytes and reads more after them; false at the end of the input.
bool Utf8To1251::Refill() {
  if (ended_) return false;
  size_t left = end_ - at_;
  std::memmove(in_block_.data(), in_block_.data() + at_, left);
  offset_ += at_;
  at_ = 0;
  end_ = left;
  size_t got = in_.Read(in_block_.data() + end_, in_block_.size() - end_);
  if (got == 0) ended_ = true;
  end_ += got;
  return got != 0;
}

void Utf8To1251::Invalid(size_t length) const {
  std::string bytes;
  for (size_t i = 0; i < length && at_ + i < end_; ++i)
    bytes += (i ? " " : "") + Hex(static_cast<unsigned char>(in_block_[at_ + i]), 2);
  throw EncodingError("Файл \"" + name_ + "\", смещение " + std::to_string(offset_ + at_) +
                      ": это не UTF-8 (байты " + bytes + ")");
}

size_t Utf8To1251::Read(char* buffer, size_t size) {
  size_t out = 0;
  while (out < size) {
    if (at_ == end_ && !Refill()) break;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in_block_.data());
    unsigned char lead = p[at_];
    if (lead < 0x80) {  // runs of ASCII pass as they are
      size_t run = at_;
      while (run < end_ && p[run] < 0x80 && out + (run - at_) < size) ++run;
      std::memcpy(buffer + out, in_block_.data() + at_, run - at_);
      out += run - at_;
      at_ = run;
      started_ = true;
      continue;
    }
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || lead > 0xF4) Invalid(1);
    while (end_ - at_ < length) {
      if (!Refill()) {  // the input ends inside a character
        p = reinterpret_cast<const unsigned char*>(in_block_.data());
        for (size_t i = 1; i < end_ - at_; ++i)
          if ((p[at_ + i] & 0xC0) != 0x80) Invalid(i + 1);
        Invalid(end_ - at_);
      }
      p = reinterpret_cast<const unsigned char*>(in_block_.data());
    }
    char32_t c = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
      if ((p[at_ + i] & 0xC0) != 0x80) Invalid(i + 1);
      c = (c << 6) | (p[at_ + i] & 0x3F);
    }
    static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) Invalid(length);
    bool mark = !started_ && c == 0xFEFF;
    started_ = true;
    if (!mark) {
      int byte = To1251(c);
      if (byte < 0) {
        std::string shown = c >= 0xA0 ? " «" + std::string(in_block_.data() + at_, length) + "»" : "";
        throw EncodingError("Файл \"" + name_ + "\", смещение " + std::to_string(offset_ + at_) +
                            ": символа U+" + Hex(c, 4) + shown + " нет в кодировке 1251");
      }
      buffer[out++] = static_cast<char>(byte);
    }
    at_ += length;
  }
  return out;
}

}  // namespace cli
