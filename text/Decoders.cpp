#include "text/Decoders.h"

#include "text/CodePage.h"

#include <algorithm>
#include <cstring>

namespace codepage {

size_t EncodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

namespace {

// To1251 with the letters of Russian, most of any Cyrillic text, settled without its search.
inline int Fast1251(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<int>(c - 0x0410 + 0xC0);
  return To1251(c);
}

// The LFs among n bytes, for the faults' line numbers: counted 255 bytes at a time in one byte
// each, which the compiler turns into a byte per lane.
uint64_t CountLf(const char* p, size_t n) {
  uint64_t total = 0;
  while (n != 0) {
    const size_t k = std::min<size_t>(n, 255);
    unsigned char lines = 0;
    for (size_t i = 0; i < k; ++i) lines = static_cast<unsigned char>(lines + (p[i] == '\n'));
    total += lines;
    p += k;
    n -= k;
  }
  return total;
}

// Turns n UTF-16 units of ASCII and Russian into 1251 without a branch for each; false when one
// of them is another character (what was written is then to be written again). The buffer is
// never the block: said, so that the compiler may turn the units in lanes, one order of bytes
// for each instance.
template <bool kBig, size_t n>
bool TurnStretch(const unsigned char* __restrict from, char* __restrict to) {
  // In 16 bits throughout, the units' own width, so that a lane holds one.
  uint16_t odd = 0;
  for (size_t k = 0; k < n; ++k) {
    const auto c = static_cast<uint16_t>(kBig ? from[2 * k] << 8 | from[2 * k + 1] : from[2 * k + 1] << 8 | from[2 * k]);
    const uint16_t ascii = c < 0x80;
    const uint16_t russian = static_cast<uint16_t>(c - 0x0410) < 0x40;
    odd |= static_cast<uint16_t>(!(ascii | russian));
    to[k] = static_cast<char>(ascii ? c : static_cast<uint16_t>(c - 0x0410 + 0xC0));
  }
  return odd == 0;
}

// Copies what fits of bytes and keeps the rest waiting; returns the bytes copied.
size_t PutPart(std::string_view bytes, char* buffer, size_t room, std::string_view& pending) {
  const size_t now = std::min(room, bytes.size());
  if (now != 0) std::memcpy(buffer, bytes.data(), now);
  pending = bytes.substr(now);
  return now;
}

size_t TakePending(std::string_view& pending, char* buffer, size_t size) {
  const size_t now = std::min(size, pending.size());
  if (now != 0) std::memcpy(buffer, pending.data(), now);
  pending.remove_prefix(now);
  return now;
}

}  // namespace

SingleByteTo1251::SingleByteTo1251(records::Source& in, Encoding from, Wording word, size_t block)
    : in_(in), missing_(std::move(word)), upper_(UpperHalf(from)), block_(std::max<size_t>(block, 1)) {
  for (int b = 0; b < 256; ++b) {
    const char32_t c = b < 0x80 ? static_cast<char32_t>(b) : upper_[b - 0x80];
    const int byte = c == kSoftHyphen ? -1 : To1251(c);
    byte_[b] = static_cast<unsigned char>(byte < 0 ? 0 : byte);
    other_[b] = byte < 0;
    turned_[b] = static_cast<uint16_t>(byte_[b] | other_[b] << 8);
  }
}

// Bytes from block_, one at a time: those that 1251 lacks or that are dropped.
size_t SingleByteTo1251::Slow(char* buffer, size_t size) {
  size_t out = 0;
  while (out < size && at_ < end_) {
    const auto b = static_cast<unsigned char>(block_[at_]);
    if (!other_[b]) {
      buffer[out++] = static_cast<char>(byte_[b]);
      line_ += b == '\n';
    } else {
      const char32_t c = upper_[b - 0x80];
      if (c != kSoftHyphen) {
        char utf8[4];
        const Fault fault{Fault::Kind::kNotIn1251, offset_, line_, c, std::string_view(utf8, EncodeUtf8(c, utf8)), {}};
        out += PutPart(missing_.Stand(fault), buffer + out, size - out, pending_);
      }
    }
    ++at_;
    ++offset_;
    if (!pending_.empty()) break;
  }
  return out;
}

size_t SingleByteTo1251::Read(char* buffer, size_t size) {
  // A read whose bytes were all dropped has delivered nothing, which is not the end.
  size_t got = 0;
  while (got == 0 && size != 0 && !ended_) got = ReadSome(buffer, size);
  return got;
}

size_t SingleByteTo1251::ReadSome(char* buffer, size_t size) {
  size_t out = TakePending(pending_, buffer, size);
  if (out == size) return out;
  if (at_ < end_) return out + Slow(buffer + out, size - out);
  // Most texts hold no byte that needs more than the table: a read is turned whole, without a
  // branch for each byte, and one that met such a byte goes on one byte at a time from there.
  const size_t room = std::min(size - out, block_.size());
  char* const p = buffer + out;
  const size_t got = in_.Read(block_.data(), room);
  ended_ = got == 0;
  const auto* in = reinterpret_cast<const unsigned char*>(block_.data());
  unsigned others = 0;
  {
    // The output never overlaps the input or the table: said, so that the loop need not reload.
    const uint16_t* __restrict table = turned_.data();
    const unsigned char* __restrict from = in;
    char* __restrict to = p;
    for (size_t i = 0; i < got; ++i) {
      const uint16_t turned = table[from[i]];
      others |= turned;
      to[i] = static_cast<char>(turned & 0xFF);
    }
  }
  size_t plain = got;
  if (others & 0x100)
    for (plain = 0; !other_[in[plain]]; ++plain) {}
  line_ += CountLf(p, plain);
  offset_ += plain;
  if (plain == got) return out + got;
  at_ = plain;
  end_ = got;
  return out + plain + Slow(p + plain, size - out - plain);
}

Utf16To1251::Utf16To1251(records::Source& in, bool bigEndian, Wording word, size_t block)
    : in_(in), missing_(std::move(word)), big_(bigEndian), block_{std::vector<char>(std::max<size_t>(block, 4))} {}

void Utf16To1251::NotUtf16(size_t bytes) {
  const std::string_view at(block_.bytes.data() + block_.at, std::min(bytes, block_.end - block_.at));
  missing_.Fail({Fault::Kind::kNotUtf16, block_.offset + block_.at, line_, 0, at, at});
}

size_t Utf16To1251::Read(char* buffer, size_t size) {
  size_t out = TakePending(pending_, buffer, size);
  // The lines are counted in what was delivered, once a fault needs them or the read is over: the
  // loops below need not look for LF. No replacement holds one.
  size_t counted = 0;
  const auto countLines = [&] {
    line_ += CountLf(buffer + counted, out - counted);
    counted = out;
  };
  const int high = big_ ? 0 : 1;
  while (out < size) {
    if (block_.end - block_.at < 2 && !block_.Refill(in_)) {
      countLines();
      if (block_.at != block_.end) NotUtf16(1);  // an odd byte at the end
      break;
    }
    if (block_.end - block_.at < 2) continue;
    const auto* p = reinterpret_cast<const unsigned char*>(block_.bytes.data());
    // The usual characters in a run, as far as the block and the buffer go: ASCII and Russian,
    // in stretches turned without a branch for each (a stretch that holds another character is
    // turned again one at a time, over what it wrote), the rest one at a time.
    const size_t units = std::min((block_.end - block_.at) / 2, size - out);
    const unsigned char* u = p + block_.at;
    char* to = buffer + out;
    size_t done = 0;
    constexpr size_t kStretch = 64;
    for (; done + kStretch <= units; done += kStretch, u += 2 * kStretch)
      if (!(big_ ? TurnStretch<true, kStretch>(u, to + done) : TurnStretch<false, kStretch>(u, to + done))) break;
    for (; done < units; ++done, u += 2) {
      const char16_t c = static_cast<char16_t>(u[high] << 8 | u[1 - high]);
      if (c < 0x80)
        to[done] = static_cast<char>(c);
      else if (c >= 0x0410 && c <= 0x044F)
        to[done] = static_cast<char>(c - 0x0410 + 0xC0);
      else
        break;
    }
    out += done;
    block_.at += 2 * done;
    if (done != 0) started_ = true;
    if (done == units) continue;

    char32_t c = static_cast<char16_t>(u[high] << 8 | u[1 - high]);
    size_t length = 2;
    if (c >= 0xD800 && c <= 0xDFFF) {
      countLines();
      if (c >= 0xDC00) NotUtf16(2);  // a low surrogate with no high one before it
      while (block_.end - block_.at < 4 && block_.Refill(in_)) {}
      if (block_.end - block_.at < 4) NotUtf16(block_.end - block_.at);
      const unsigned char* v = reinterpret_cast<const unsigned char*>(block_.bytes.data()) + block_.at + 2;
      const char32_t low = static_cast<char16_t>(v[high] << 8 | v[1 - high]);
      if (low < 0xDC00 || low > 0xDFFF) NotUtf16(2);
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      length = 4;
    }
    const bool mark = !started_ && c == 0xFEFF;
    started_ = true;
    if (!mark && c != kSoftHyphen) {
      const int byte = Fast1251(c);
      if (byte >= 0) {
        buffer[out++] = static_cast<char>(byte);
      } else {
        countLines();
        const Fault fault{Fault::Kind::kNotIn1251, block_.offset + block_.at, line_, c, std::string_view(utf8_, EncodeUtf8(c, utf8_)), {}};
        out += PutPart(missing_.Stand(fault), buffer + out, size - out, pending_);
        counted = out;  // the replacement's bytes: no LF among them
      }
    }
    block_.at += length;
  }
  countLines();
  return out;
}

std::unique_ptr<Recoder> MakeRecoder(records::Source& in, Encoding from, Wording word, size_t block) {
  switch (from) {
    case Encoding::kWindows1251: return nullptr;
    case Encoding::kUtf8: return std::make_unique<Utf8To1251>(in, std::move(word), block);
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be: return std::make_unique<Utf16To1251>(in, from == Encoding::kUtf16Be, std::move(word), block);
    default: return std::make_unique<SingleByteTo1251>(in, from, std::move(word), block);
  }
}

}  // namespace codepage
