#include "Recode.h"

#include "CodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace recode {

namespace {

constexpr char kMark[] = "\xEF\xBB\xBF";

// One character at p, of at most avail bytes. Returns its length; 0 when avail ends inside a
// character whose bytes so far are valid; -n when its first n bytes cannot begin valid UTF-8.
int Decode(const unsigned char* p, size_t avail, char32_t& c) {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || lead > 0xF4) return -1;
  c = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if (static_cast<size_t>(i) >= avail) return 0;
    if ((p[i] & 0xC0) != 0x80) return -(i + 1);
    c = (c << 6) | (p[i] & 0x3F);
    if (i == 1) {
      // The first two bytes settle the range: overlong forms, surrogates and code points beyond
      // U+10FFFF are refused there, however the text is cut into blocks.
      const char32_t smallest = c << (6 * (length - 2));
      if ((length == 2 && c < 0x80) || (length == 3 && smallest < 0x800) ||
          (length == 3 && smallest >= 0xD800 && smallest <= 0xDFFF) ||
          (length == 4 && (smallest < 0x10000 || smallest > 0x10FFFF)))
        return -2;
    }
  }
  return length;
}

std::string Hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

bool LooksLikeUtf8(std::string_view head, bool whole) {
  if (head.substr(0, 3) == kMark) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(head.data());
  bool wide = false;
  for (size_t at = 0; at < head.size();) {
    char32_t c;
    const int length = Decode(p + at, head.size() - at, c);
    if (length == 0) return !whole && wide;
    if (length < 0) return false;
    wide = wide || length > 1;
    at += static_cast<size_t>(length);
  }
  return wide;
}

Utf8To1251::Utf8To1251(records::Source& in, size_t block) : in_(in), block_(std::max<size_t>(block, 8)) {}

// Keeps the unconverted bytes and reads more after them; false at the end of the input.
bool Utf8To1251::Refill() {
  if (ended_) return false;
  const size_t left = end_ - at_;
  std::memmove(block_.data(), block_.data() + at_, left);
  offset_ += at_;
  at_ = 0;
  end_ = left;
  const size_t got = in_.Read(block_.data() + end_, block_.size() - end_);
  if (got == 0) ended_ = true;
  end_ += got;
  return got != 0;
}

void Utf8To1251::Invalid(size_t length) const {
  std::string bytes;
  for (size_t i = 0; i < length && at_ + i < end_; ++i)
    bytes += (i ? " " : "") + Hex(static_cast<unsigned char>(block_[at_ + i]), 2);
  throw RecodeError("В строке " + std::to_string(line_) + " есть байты, которых не бывает в тексте UTF-8: " +
                    bytes);
}

size_t Utf8To1251::Read(char* buffer, size_t size) {
  size_t out = 0;
  while (out < size) {
    if (at_ == end_ && !Refill()) break;
    const auto* p = reinterpret_cast<const unsigned char*>(block_.data());
    if (p[at_] < 0x80) {  // runs of ASCII pass as they are
      size_t run = at_;
      const size_t stop = std::min(end_, at_ + (size - out));
      while (run < stop && p[run] < 0x80) {
        if (p[run] == '\n') ++line_;
        ++run;
      }
      std::memcpy(buffer + out, block_.data() + at_, run - at_);
      out += run - at_;
      at_ = run;
      started_ = true;
      continue;
    }
    char32_t c = 0;
    int length = Decode(p + at_, end_ - at_, c);
    while (length == 0) {
      if (!Refill()) Invalid(end_ - at_);  // the text ends inside a character
      p = reinterpret_cast<const unsigned char*>(block_.data());
      length = Decode(p + at_, end_ - at_, c);
    }
    if (length < 0) Invalid(static_cast<size_t>(-length));
    const bool mark = !started_ && c == 0xFEFF;
    started_ = true;
    if (!mark) {
      const int byte = codepage::To1251(c);
      if (byte < 0)
        throw RecodeError("В строке " + std::to_string(line_) + " есть символ U+" + Hex(c, 4) +
                          ", которого нет в кодировке Windows-1251");
      buffer[out++] = static_cast<char>(byte);
    }
    at_ += static_cast<size_t>(length);
  }
  return out;
}

}  // namespace recode
