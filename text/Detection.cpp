#include "text/Detection.h"

#include "text/CodePage.h"
#include "text/CodePageTables.h"
#include "text/DetectionTable.h"
#include "text/Utf8To1251.h"

#include <array>
#include <cstdint>

namespace codepage {

namespace {

using detection::kClasses;
using detection::kPairScore;
using detection::kSmallThenCapitalScore;

constexpr int64_t kMargin = 32;        // two bits
constexpr int64_t kMarginPerPair = 8;  // half a bit

// The classes of scripts/make-detection-table, which trains the table on them.
int ClassOf(char32_t c) {
  if (c < 0x80) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') return 0;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 2;
    return 1;
  }
  if (c >= 0x0430 && c <= 0x044F) return 3 + static_cast<int>(c - 0x0430);
  if (c >= 0x0410 && c <= 0x042F) return 3 + static_cast<int>(c - 0x0410);
  if (c == 0x0401 || c == 0x0451) return 35;
  if ((c >= 0xA0 && c <= 0xBF) || (c >= 0x2010 && c <= 0x206F) || c == 0x2116) return 36;
  return 37;
}

bool IsSmall(char32_t c) { return (c >= 0x0430 && c <= 0x044F) || c == 0x0451; }
bool IsCapital(char32_t c) { return (c >= 0x0410 && c <= 0x042F) || c == 0x0401; }

// 1251's upper half, as the other pages' tables give theirs; 98 is unassigned.
char32_t From1251(unsigned char b) {
  static const std::array<char16_t, 128> upper = [] {
    std::array<char16_t, 128> table{};
    table.fill(0xFFFD);
    for (char32_t c = 0x80; c < 0x2200; ++c) {
      const int byte = To1251(c);
      if (byte >= 0x80) table[static_cast<size_t>(byte - 0x80)] = static_cast<char16_t>(c);
    }
    return table;
  }();
  return b < 0x80 ? b : upper[b - 0x80];
}

// How a page reads each byte, for the scoring: its class, and whether it is a small letter or a
// capital.
struct PageView {
  Encoding encoding;
  std::array<uint8_t, 256> cls;
  std::array<uint8_t, 256> small;
  std::array<uint8_t, 256> capital;
};

PageView ViewOf(Encoding encoding) {
  PageView v{encoding, {}, {}, {}};
  const char16_t* upper = UpperHalf(encoding);
  for (int b = 0; b < 256; ++b) {
    const char32_t c = b < 0x80 ? static_cast<char32_t>(b) : upper ? upper[b - 0x80] : From1251(static_cast<unsigned char>(b));
    v.cls[b] = static_cast<uint8_t>(ClassOf(c));
    v.small[b] = IsSmall(c);
    v.capital[b] = IsCapital(c);
  }
  return v;
}

// In the order in which a tie is settled: 1251 first, so that a text that reads as well in it
// stays as it is. MacCyrillic is not among them: its small letters are 1251's but for я and ё,
// and its capitals CP866's, so that a short text, or one in capitals, reads alike in both, and a
// text in 1251 would be taken for it far more often than a Mac text is found.
const std::array<PageView, 4>& Pages() {
  static const std::array<PageView, 4> pages = {ViewOf(Encoding::kWindows1251), ViewOf(Encoding::kKoi8R),
                                                ViewOf(Encoding::kCp866), ViewOf(Encoding::kIso8859_5)};
  return pages;
}

int64_t Score(const PageView& page, std::string_view head) {
  int64_t score = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(head.data());
  for (size_t i = 1; i < head.size(); ++i) {
    score += kPairScore[page.cls[p[i - 1]]][page.cls[p[i]]];
    if (page.small[p[i - 1]] && page.capital[p[i]]) score += kSmallThenCapitalScore;
  }
  return score;
}

// The pairs that a page can read otherwise than 1251: those with a byte above 7F.
int64_t PairsBeyondAscii(std::string_view head) {
  int64_t pairs = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(head.data());
  for (size_t i = 1; i < head.size(); ++i) pairs += (p[i - 1] | p[i]) >= 0x80;
  return pairs;
}

char16_t Unit(const unsigned char* p, bool big) { return static_cast<char16_t>(big ? p[0] << 8 | p[1] : p[1] << 8 | p[0]); }

bool TextUnit(char16_t c) {
  return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF) ||
         (c >= 0x0400 && c <= 0x04FF) || (c >= 0x2010 && c <= 0x206F) || c == 0x2116;
}

bool LooksLikeUtf16(std::string_view head, bool whole, bool big) {
  if (whole && head.size() % 2 != 0) return false;
  const size_t units = head.size() / 2;
  if (units < 2) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(head.data());
  size_t plain = 0;
  for (size_t i = 0; i < units; ++i) {
    const char16_t c = Unit(p + 2 * i, big);
    if (!TextUnit(c)) return false;
    plain += (c >> 8) == 0x00 || (c >> 8) == 0x04;
  }
  return 2 * plain >= units;
}

}  // namespace

Encoding Detect(std::string_view head, bool whole) {
  if (head.substr(0, 2) == "\xFF\xFE") return Encoding::kUtf16Le;
  if (head.substr(0, 2) == "\xFE\xFF") return Encoding::kUtf16Be;
  if (LooksLikeUtf8(head, whole)) return Encoding::kUtf8;
  if (LooksLikeUtf16(head, whole, false)) return Encoding::kUtf16Le;
  if (LooksLikeUtf16(head, whole, true)) return Encoding::kUtf16Be;
  bool high = false;
  for (char c : head) {
    const auto b = static_cast<unsigned char>(c);
    high = high || b >= 0x80;
    // A control byte that no text holds (beside the tab, the line ends, the form feed and DOS's
    // end of file 1A) says that this is no text: its bytes go as they are.
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A) return Encoding::kWindows1251;
  }
  if (!high) return Encoding::kWindows1251;
  // Another page must read clearly better than 1251, whose texts stay as they are: by a little on
  // every pair that it reads otherwise. A text in another page reads far better in it, by bits on
  // every such pair; a text of letters in no order (a test's, a table's) reads about as badly in
  // any, and stays as it is.
  const int64_t margin = kMargin + kMarginPerPair * PairsBeyondAscii(head);
  Encoding best = Encoding::kWindows1251;
  int64_t bestScore = INT64_MIN;
  for (const PageView& page : Pages()) {
    const int64_t score = Score(page, head) - (page.encoding == Encoding::kWindows1251 ? 0 : margin);
    if (score > bestScore) {
      bestScore = score;
      best = page.encoding;
    }
  }
  return best;
}

}  // namespace codepage
