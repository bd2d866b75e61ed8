/*
 * Feeds text from memory in short reads and gathers output whole or as running totals. The
 * position and the totals are never reset, so each test run wants fresh objects. ReadAll drains a
 * source until a read returns 0.
 */
#include "tests/support/Strings.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace testsupport {

StringSource::StringSource(std::string text, size_t maxRead) : text_(std::move(text)), maxRead_(maxRead) {}

size_t StringSource::Read(char* buffer, size_t size) {
  // at_ never passes the text's end, where copy would throw; at the end itself it copies 0.
  const size_t got = text_.copy(buffer, std::min(size, maxRead_), at_);
  at_ += got;
  return got;
}

void StringSink::Write(const char* p, size_t size) {
  data.append(p, size);
  ++writes;
}

void CountingSink::Write(const char* data, size_t size) {
  bytes += size;
  // A word at a time: the 32-bit tree runs this over gigabytes under an emulator.
  size_t i = 0;
  constexpr uint32_t kOnes = 0x01010101u, kHighs = 0x80808080u, kSpaces = 0x20202020u;
  for (; i + 4 <= size; i += 4) {
    uint32_t word;
    std::memcpy(&word, data + i, 4);
    if (word == kSpaces) {
      spaces += 4;
      continue;
    }
    word ^= kSpaces;
    // A borrow can also mark the byte above a space: 20 21 becomes 00 01 and both get flagged, so
    // the mask only says whether to count.
    if ((word - kOnes) & ~word & kHighs)  // some byte is a space: count them one by one
      for (size_t k = i; k < i + 4; ++k) spaces += data[k] == ' ';
  }
  for (; i < size; ++i) spaces += data[i] == ' ';
}

std::string ReadAll(records::Source& in, size_t readSize) {
  std::string out;
  // At least 1, since a read of 0 bytes would look like the end.
  std::string buffer(std::max<size_t>(readSize, 1), '\0');
  while (size_t got = in.Read(buffer.data(), buffer.size())) out.append(buffer, 0, got);
  return out;
}

std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    // The shift binds before the OR: U+0416 gives C0|10 = D0, then 80|16 = 96.
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

}  // namespace testsupport
