#include "Cp1251.h"

#include "CodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace cli {

namespace {

std::string Hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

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
