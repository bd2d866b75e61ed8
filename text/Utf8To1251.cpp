#include "text/Utf8To1251.h"

#include "engine/Processor.h"
#include "text/ByteWords.h"
#include "text/CodePage.h"
#include "text/Replacement.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace codepage {

namespace {

constexpr char kMark[] = "\xEF\xBB\xBF";

// The 1251 bytes of U+0400..U+047F, the characters that D0 xx and D1 xx encode, by (lead & 1) << 6
// | (continuation & 0x3F); 0 where 1251 has none (each of them has its byte above 7F).
const unsigned char* CyrillicPairs() {
  static const auto table = [] {
    std::array<unsigned char, 128> t{};
    for (char32_t c = 0x400; c < 0x480; ++c) {
      const int b = To1251(c);
      t[c - 0x400] = b < 0 ? 0 : static_cast<unsigned char>(b);
    }
    return t;
  }();
  return table.data();
}

// How many of eight bytes are LF: their flags, one per byte, summed into the top byte by one
// multiplication (a processor without a population count would count by a call).
int LineFeeds(uint64_t w) {
  const uint64_t feeds = byte_words::Equal(w, '\n') >> 7;
  return static_cast<int>((feeds * 0x0101010101010101ull) >> 56);
}

int Announced(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

std::string Hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

std::string HexBytes(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) text += (i ? " " : "") + Hex(static_cast<unsigned char>(bytes[i]), 2);
  return text;
}

std::string CodePointName(char32_t c) { return "U+" + Hex(c, 4); }

int DecodeUtf8(const unsigned char* p, size_t avail, char32_t& c) {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  const int length = Announced(lead);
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

bool LooksLikeUtf8(std::string_view head, bool whole) {
  if (head.substr(0, 3) == kMark) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(head.data());
  bool wide = false;
  for (size_t at = 0; at < head.size();) {
    char32_t c;
    const int length = DecodeUtf8(p + at, head.size() - at, c);
    if (length == 0) return !whole && wide;
    if (length < 0) return false;
    wide = wide || length > 1;
    at += static_cast<size_t>(length);
  }
  return wide;
}

void MissingCharacters::Fail(const Fault& fault) const { throw RecodeError(word_(fault)); }

std::string_view MissingCharacters::Stand(const Fault& fault) {
  if (consent_ == Consent::kNotAsked) consent_ = ask_ && ask_(fault) ? Consent::kGiven : Consent::kRefused;
  if (consent_ == Consent::kRefused) Fail(fault);
  ++replaced_;
  return Replacement(fault.code);
}

// Four bytes always fit, so a character never needs more than one block.
Utf8To1251::Utf8To1251(records::Source& in, Wording word, size_t block, Path path)
    : in_(in), missing_(std::move(word)), block_{std::vector<char>(std::max<size_t>(block, 4))},
      runs_(path != Path::kCharacters),
      vectors_(path == Path::kRuns && processor::HasSsse3()) {}

bool InputBlock::Refill(records::Source& in) {
  if (ended) return false;
  const size_t left = end - at;
  std::memmove(bytes.data(), bytes.data() + at, left);
  offset += at;
  at = 0;
  end = left;
  const size_t got = in.Read(bytes.data() + end, bytes.size() - end);
  if (got == 0) ended = true;
  end += got;
  return got != 0;
}

void Utf8To1251::NotUtf8(size_t evidence) {
  // The whole announced sequence is read in before it is shown, as far as the text goes.
  const auto lead = static_cast<unsigned char>(block_.bytes[block_.at]);
  const size_t announced = lead > 0xF4 ? 1 : static_cast<size_t>(Announced(lead));
  while (block_.end - block_.at < announced && block_.Refill(in_)) {}
  const size_t avail = std::min(announced, block_.end - block_.at);
  size_t sequence = avail;
  for (size_t i = 1; i < avail; ++i)
    if ((static_cast<unsigned char>(block_.bytes[block_.at + i]) & 0xC0) != 0x80) {
      sequence = i + 1;
      break;
    }
  const char* at = block_.bytes.data() + block_.at;
  missing_.Fail({Fault::Kind::kNotUtf8, block_.offset + block_.at, line_, 0, std::string_view(at, sequence),
        std::string_view(at, std::min(evidence, block_.end - block_.at))});
}

#if defined(__x86_64__)
namespace {

// For each of 256 sets of a half's first bytes of characters: their places in order (0x80, which
// gives a zero, after them), and how many there are.
struct HalfGather {
  alignas(8) unsigned char places[256][8];
  unsigned char count[256];
};

const HalfGather& Gathers() {
  static const HalfGather table = [] {
    HalfGather t{};
    for (int set = 0; set < 256; ++set) {
      int n = 0;
      for (int k = 0; k < 8; ++k)
        if (set & (1 << k)) t.places[set][n++] = static_cast<unsigned char>(k);
      t.count[set] = static_cast<unsigned char>(n);
      for (; n < 8; ++n) t.places[set][n] = 0x80;
    }
    return t;
  }();
  return table;
}

// Sixteen bytes at a time from p while they are ASCII and the pairs of А..я (D0 90..BF, D1 80..8F),
// a pair that the sixteenth byte begins left to the next time: the pair's byte is its continuation plus 30 or 70, put at its lead,
// and the bytes at the characters' first places are gathered by a shuffle. Returns the bytes
// taken; written, lines and room as the caller's loop keeps them (room for sixteen each time).
__attribute__((target("ssse3"))) size_t BasicCyrillic16(const unsigned char* p, size_t avail, char* buffer,
                                                       size_t room, size_t& written, uint64_t& lines) {
  const HalfGather& gathers = Gathers();
  size_t i = 0, out = 0;
  const __m128i fe = _mm_set1_epi8(static_cast<char>(0xFE)), d0 = _mm_set1_epi8(static_cast<char>(0xD0));
  const __m128i c0 = _mm_set1_epi8(static_cast<char>(0xC0)), x30 = _mm_set1_epi8(0x30);
  const __m128i x40 = _mm_set1_epi8(0x40), lf = _mm_set1_epi8('\n');
  while (i + 16 <= avail && out + 16 <= room) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const __m128i isLead = _mm_cmpeq_epi8(_mm_and_si128(v, fe), d0);
    const unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(isLead));
    // 10xxxxxx: below C0 as a signed byte, and not ASCII.
    const unsigned continuations = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, c0)));
    if (high != (leads | continuations) || continuations != ((leads << 1) & 0xFFFF)) break;
    const unsigned whole = leads & 0x8000 ? 0x7FFF : 0xFFFF;  // a last lead's pair ends after them
    const __m128i next = _mm_srli_si128(v, 1);
    const __m128i delta = _mm_or_si128(x30, _mm_and_si128(_mm_slli_epi16(v, 6), x40));  // D1: 70
    const __m128i mapped = _mm_add_epi8(next, delta);
    const unsigned letters = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(mapped, c0), c0)));
    if (leads & whole & ~letters) break;  // a pair that is no letter А..я: left to the words
    const __m128i bytes = _mm_or_si128(_mm_and_si128(isLead, mapped), _mm_andnot_si128(isLead, v));
    const unsigned starts = ~continuations & whole;
    const unsigned low = starts & 0xFF, top = starts >> 8;
    const __m128i lowPlaces = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gathers.places[low]));
    const __m128i topPlaces = _mm_add_epi8(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gathers.places[top])), _mm_set1_epi8(8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(buffer + out), _mm_shuffle_epi8(bytes, lowPlaces));
    out += gathers.count[low];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(buffer + out), _mm_shuffle_epi8(bytes, topPlaces));
    out += gathers.count[top];
    for (unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))) & whole; feeds;
         feeds &= feeds - 1)
      ++lines;
    i += whole == 0xFFFF ? 16 : 15;
  }
  written += out;
  return i;
}

}  // namespace
#endif

// From block_.at on, the longest stretch of ASCII and of D0 xx / D1 xx characters that 1251 has,
// mapped into buffer (at most size bytes); stops before anything else, a character cut by the
// block's end included, and leaves that to the decoder of one character at a time.
size_t Utf8To1251::Runs(char* buffer, size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(block_.bytes.data());
  const unsigned char* pairs = CyrillicPairs();
  size_t i = block_.at, out = 0;
  const size_t end = block_.end;
  uint64_t lines = 0;
  for (;;) {
#if defined(__x86_64__)
    if (vectors_) i += BasicCyrillic16(p + i, end - i, buffer + out, size - out, out, lines);
#endif
    while (i + 8 <= end && out + 8 <= size) {
      const uint64_t w = byte_words::Load(p + i);
      const uint64_t high = w & byte_words::kHighBits;
      if (!high) {  // eight bytes of ASCII pass as they are
        std::memcpy(buffer + out, &w, 8);
        lines += static_cast<uint64_t>(LineFeeds(w));
        i += 8;
        out += 8;
        continue;
      }
      // ASCII and pairs whose lead is D0 or D1, each lead followed by its continuation: the first
      // byte of each character is known for all eight at once, and each is mapped from the word in
      // a register, with no load that waits for the one before.
      const uint64_t lead = w & (w << 1) & byte_words::kHighBits;
      const uint64_t continuation = high & ~lead;
      const uint64_t cyrillic = byte_words::Equal(w & byte_words::Broadcast(0xFE), 0xD0);
      if (continuation != lead << 8 || (lead & ~cyrillic) != 0) break;
      const size_t take = lead >> 63 ? 7 : 8;  // a last lead's pair ends in the next word
      uint64_t starts = ~continuation & byte_words::kHighBits;
      if (take == 7) starts &= ~(uint64_t{0x80} << 56);
      size_t taken = 0;
      for (; starts; starts &= starts - 1) {
        const unsigned at = static_cast<unsigned>(__builtin_ctzll(starts)) & ~7u;
        const unsigned b = static_cast<unsigned>(w >> at) & 0xFF;
        const unsigned next = at < 56 ? static_cast<unsigned>(w >> (at + 8)) & 0x3F : 0;
        // ASCII or a pair by a mask, not a branch: in a Russian text the two alternate at every word.
        const unsigned isPair = b >> 7, pairMask = 0u - isPair;
        const unsigned mapped = (b & ~pairMask) | (pairs[((b & 1) << 6) | next] & pairMask);
        if (mapped == 0) break;  // a pair that 1251 lacks
        buffer[out++] = static_cast<char>(mapped);
        taken = at / 8 + 1 + isPair;
      }
      lines += static_cast<uint64_t>(
          LineFeeds(w & (taken == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * taken)) - 1)));
      i += taken;
      if (taken < take) break;
      if (vectors_) break;  // sixteen bytes again after a word
    }
    // Then one character, and the words again after it.
    if (out == size || i == end) break;
    const unsigned char b = p[i];
    if (b < 0x80) {
      buffer[out++] = static_cast<char>(b);
      lines += b == '\n';
      ++i;
      continue;
    }
    if ((b & 0xFE) != 0xD0 || i + 1 == end) break;
    const unsigned char next = p[i + 1];
    if ((next & 0xC0) != 0x80) break;
    const unsigned char mapped = pairs[((b & 1) << 6) | (next & 0x3F)];
    if (mapped == 0) break;
    buffer[out++] = static_cast<char>(mapped);
    i += 2;
  }
  if (i != block_.at) started_ = true;
  block_.at = i;
  line_ += lines;
  return out;
}

size_t Utf8To1251::Read(char* buffer, size_t size) {
  size_t out = 0;
  if (!pending_.empty()) {
    out = std::min(size, pending_.size());
    std::memcpy(buffer, pending_.data(), out);
    pending_.remove_prefix(out);
  }
  while (out < size) {
    if (block_.at == block_.end && !block_.Refill(in_)) break;
    if (runs_) {
      out += Runs(buffer + out, size - out);
      if (out == size) break;
      if (block_.at == block_.end) continue;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(block_.bytes.data());
    if (p[block_.at] < 0x80) {  // runs of ASCII pass as they are
      size_t run = block_.at;
      const size_t stop = std::min(block_.end, block_.at + (size - out));
      while (run < stop && p[run] < 0x80) {
        if (p[run] == '\n') ++line_;
        ++run;
      }
      std::memcpy(buffer + out, block_.bytes.data() + block_.at, run - block_.at);
      out += run - block_.at;
      block_.at = run;
      started_ = true;
      continue;
    }
    char32_t c = 0;
    int length = DecodeUtf8(p + block_.at, block_.end - block_.at, c);
    while (length == 0) {
      if (!block_.Refill(in_)) NotUtf8(block_.end - block_.at);  // the text ends inside a character
      p = reinterpret_cast<const unsigned char*>(block_.bytes.data());
      length = DecodeUtf8(p + block_.at, block_.end - block_.at, c);
    }
    if (length < 0) NotUtf8(static_cast<size_t>(-length));
    const bool mark = !started_ && c == 0xFEFF;
    started_ = true;
    if (!mark && c != kSoftHyphen) {
      const int byte = To1251(c);
      if (byte >= 0) {
        buffer[out++] = static_cast<char>(byte);
      } else {
        const Fault fault{Fault::Kind::kNotIn1251, block_.offset + block_.at, line_, c,
                          std::string_view(block_.bytes.data() + block_.at, static_cast<size_t>(length)), {}};
        // The table's bytes live as long as the program, so a part that does not fit this read
        // waits for the next one where it is.
        const std::string_view replacement = missing_.Stand(fault);
        const size_t now = std::min(size - out, replacement.size());
        if (now != 0) std::memcpy(buffer + out, replacement.data(), now);  // dropped: no bytes at all
        out += now;
        pending_ = replacement.substr(now);
      }
    }
    block_.at += static_cast<size_t>(length);
  }
  return out;
}

}  // namespace codepage
