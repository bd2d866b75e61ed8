// The decoders into 1251 and the detector, on texts made here from the code pages' published
// charts: the letters' places of each page are written out below by hand, apart from the tables
// that the decoders use (those come from glibc's maps), so that either would show the other's
// slip.
#include "text/Decoders.h"
#include "text/Detection.h"
#include "text/Encoding.h"
#include "text/Replacement.h"
#include "text/TextHead.h"

#include "tests/support/Reference.h"
#include "tests/support/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using codepage::Encoding;
using codepage::TextHead;
using testsupport::StringSource;

// Where each page puts А..Я, then а..я, then Ё and ё.
struct Chart {
  Encoding encoding;
  const char* name;
  unsigned char capitals[32];
  unsigned char smalls[32];
  unsigned char yoCapital, yoSmall;
};

constexpr unsigned char Koi(int i) {
  // KOI8-R orders its capitals by the Latin letters they sound like.
  constexpr unsigned char order[32] = {0xE1, 0xE2, 0xF7, 0xE7, 0xE4, 0xE5, 0xF6, 0xFA, 0xE9, 0xEA, 0xEB,
                                       0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF2, 0xF3, 0xF4, 0xF5, 0xE6, 0xE8,
                                       0xE3, 0xFE, 0xFB, 0xFD, 0xFF, 0xF9, 0xF8, 0xFC, 0xE0, 0xF1};
  return order[i];
}

template <typename F, typename G>
constexpr Chart MakeChart(Encoding e, const char* name, F capital, G small, unsigned char yoC, unsigned char yoS) {
  Chart c{e, name, {}, {}, yoC, yoS};
  for (int i = 0; i < 32; ++i) {
    c.capitals[i] = capital(i);
    c.smalls[i] = small(i);
  }
  return c;
}

const Chart kCharts[] = {
    MakeChart(Encoding::kWindows1251, "1251", [](int i) { return static_cast<unsigned char>(0xC0 + i); },
              [](int i) { return static_cast<unsigned char>(0xE0 + i); }, 0xA8, 0xB8),
    MakeChart(Encoding::kKoi8R, "KOI8-R", [](int i) { return Koi(i); },
              [](int i) { return static_cast<unsigned char>(Koi(i) - 0x20); }, 0xB3, 0xA3),
    MakeChart(Encoding::kCp866, "CP866", [](int i) { return static_cast<unsigned char>(0x80 + i); },
              [](int i) { return static_cast<unsigned char>(i < 16 ? 0xA0 + i : 0xE0 + i - 16); }, 0xF0, 0xF1),
    MakeChart(Encoding::kIso8859_5, "ISO-8859-5", [](int i) { return static_cast<unsigned char>(0xB0 + i); },
              [](int i) { return static_cast<unsigned char>(0xD0 + i); }, 0xA1, 0xF1),
    MakeChart(Encoding::kMacCyrillic, "MacCyrillic", [](int i) { return static_cast<unsigned char>(0x80 + i); },
              [](int i) { return static_cast<unsigned char>(i < 31 ? 0xE0 + i : 0xDF); }, 0xDD, 0xDE),
};

// A text of ASCII and Russian letters in a chart's page.
std::string InPage(const std::u16string& text, const Chart& chart) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c >= 0x0410 && c <= 0x042F) out += static_cast<char>(chart.capitals[c - 0x0410]);
    else if (c >= 0x0430 && c <= 0x044F) out += static_cast<char>(chart.smalls[c - 0x0430]);
    else if (c == 0x0401) out += static_cast<char>(chart.yoCapital);
    else if (c == 0x0451) out += static_cast<char>(chart.yoSmall);
    else ADD_FAILURE() << "no place in the chart for U+" << std::hex << static_cast<int>(c);
  }
  return out;
}

std::string InUtf16(const std::u16string& text, bool big) {
  std::string out;
  for (char16_t c : text) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    out += big ? high : low;
    out += big ? low : high;
  }
  return out;
}

std::u16string Capitals(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= 0x0430 && c <= 0x044F) c = static_cast<char16_t>(c - 0x20);
    else if (c == 0x0451) c = 0x0401;
    else if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 0x20);
  }
  return text;
}

std::string Words(const codepage::Fault& f) {
  return std::to_string(static_cast<int>(f.kind)) + " line " + std::to_string(f.line) + " at " +
         std::to_string(f.offset) + " " + codepage::CodePointName(f.code) + " [" + codepage::HexBytes(f.sequence) + "]";
}

// Everything the decoder makes of a text, in reads of readSize from pieces of piece bytes.
std::string Decode(Encoding from, const std::string& text, size_t piece, size_t block, size_t readSize,
                   bool replace = false, uint64_t* replaced = nullptr) {
  StringSource in(text, piece);
  auto recoder = codepage::MakeRecoder(in, from, Words, block);
  if (!recoder) return testsupport::ReadAll(in, readSize);
  if (replace) recoder->AllowReplacement([](const codepage::Fault&) { return true; });
  std::string out = testsupport::ReadAll(*recoder, readSize);
  EXPECT_EQ(recoder->Consumed(), text.size());
  if (replaced) *replaced = recoder->Replaced();
  return out;
}

std::string ErrorOf(Encoding from, const std::string& text) {
  try {
    Decode(from, text, 3, 8, 5);
  } catch (const codepage::RecodeError& e) {
    return e.what();
  }
  return "<no error>";
}

const std::u16string kVerse =
    u"Мороз и солнце; день чудесный!\r\nЕщё ты дремлешь, друг прелестный -\r\nПора, красавица, проснись:\r\n";
const std::u16string kProse =
    u"Всё смешалось в доме Облонских. Жена узнала, что муж был в связи с бывшею в их доме "
    u"француженкою-гувернанткой, и объявила мужу, что не может жить с ним в одном доме.\r\n";

TEST(Decoders, RecodeEachPageWithItsCapitalsInAnyPieces) {
  const Chart& cp1251 = kCharts[0];
  for (const std::u16string& text : {kVerse, Capitals(kVerse), kProse, Capitals(kProse)}) {
    const std::string expected = InPage(text, cp1251);
    std::vector<std::pair<Encoding, std::string>> sources;
    for (const Chart& chart : kCharts) sources.emplace_back(chart.encoding, InPage(text, chart));
    sources.emplace_back(Encoding::kUtf16Le, InUtf16(text, false));
    sources.emplace_back(Encoding::kUtf16Be, InUtf16(text, true));
    sources.emplace_back(Encoding::kUtf16Le, "\xFF\xFE" + InUtf16(text, false));
    sources.emplace_back(Encoding::kUtf16Be, "\xFE\xFF" + InUtf16(text, true));
    for (const auto& [encoding, source] : sources)
      for (size_t piece : {1, 3, 1000})
        for (size_t block : {4, 7, 4096})
          for (size_t readSize : {1, 5, 4096}) {
            SCOPED_TRACE(std::string(codepage::DisplayName(encoding)) + " " + std::to_string(piece) + " " +
                         std::to_string(block) + " " + std::to_string(readSize));
            EXPECT_EQ(Decode(encoding, source, piece, block, readSize), expected);
          }
  }
}

TEST(Decoders, DropSoftHyphensAndNeverTurnANegationIntoItsSign) {
  struct Case {
    const char* name;
    Encoding from;
    std::string text;
    std::string expected;  // with replacements allowed
  };
  const Case cases[] = {
      // "пере-" SHY "нос": the soft hyphen (U+00AD, 1251's own AD) never reaches the player.
      {"UTF-8 soft hyphen", Encoding::kUtf8, "a\xC2\xAD" "b", "ab"},
      {"UTF-16 soft hyphen", Encoding::kUtf16Le, std::string("a\0\xAD\0b\0", 6), "ab"},
      {"ISO-8859-5 soft hyphen", Encoding::kIso8859_5, "a\xAD" "b", "ab"},
      {"only soft hyphens", Encoding::kIso8859_5, "\xAD\xAD\xAD", ""},
      // ≠ is = with U+0338 over it; ≮ and ≯ the same of < and >; ∉ of ∈, which 1251 lacks anyway.
      {"UTF-8 not equal", Encoding::kUtf8, "1\xE2\x89\xA0" "2", "1?2"},
      {"UTF-8 not less, not greater", Encoding::kUtf8, "\xE2\x89\xAE\xE2\x89\xAF", "??"},
      {"UTF-8 the overlay alone after its sign", Encoding::kUtf8, "=\xCC\xB8", "=?"},
      {"UTF-16 not equal", Encoding::kUtf16Be, std::string("\0" "1\x22\x60\0" "2", 6), "1?2"},
      {"UTF-16 not an element", Encoding::kUtf16Le, std::string("\x09\x22", 2), "?"},
      // Beside them the rule stays: é gives e.
      {"UTF-16 e acute", Encoding::kUtf16Le, std::string("\xE9\0", 2), "e"},
  };
  for (const Case& c : cases)
    for (size_t readSize : {1, 4096}) EXPECT_EQ(Decode(c.from, c.text, 2, 4, readSize, true), c.expected) << c.name;
  // A soft hyphen is not a character that 1251 lacks: nothing is asked, nothing counted.
  uint64_t replaced = 99;
  EXPECT_EQ(Decode(Encoding::kUtf8, "a\xC2\xAD" "b", 1, 4, 1, false, &replaced), "ab");
  EXPECT_EQ(replaced, 0u);
}

TEST(Decoders, StopAtWhatCannotBeRecodedNamingLineAndPlace) {
  struct Case {
    const char* name;
    Encoding from;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      // KOI8-R 80 is a box-drawing line, U+2500, which 1251 lacks.
      {"KOI8-R box drawing", Encoding::kKoi8R, "ab\ncd\n\x80", "1 line 3 at 6 U+2500 [E2 94 80]"},
      // CP866 F8 is the degree sign, 1251's B0: no fault. Its DB is a full block.
      {"CP866 full block", Encoding::kCp866, "\xF8\r\n\xDB", "1 line 2 at 3 U+2588 [E2 96 88]"},
      {"UTF-16 odd byte at the end", Encoding::kUtf16Le, std::string("a\0\n\0b", 5), "2 line 2 at 4 U+0000 [62]"},
      {"UTF-16 high surrogate at the end", Encoding::kUtf16Le, std::string("a\0\x3D\xD8", 4),
       "2 line 1 at 2 U+0000 [3D D8]"},
      {"UTF-16 high surrogate before a letter", Encoding::kUtf16Be, std::string("\xD8\x3D\0a", 4),
       "2 line 1 at 0 U+0000 [D8 3D]"},
      {"UTF-16 low surrogate alone", Encoding::kUtf16Be, std::string("\0\n\xDE\x00", 4), "2 line 2 at 2 U+0000 [DE 00]"},
      {"UTF-16 two low surrogates", Encoding::kUtf16Le, std::string("\x00\xDE\x00\xDE", 4), "2 line 1 at 0 U+0000 [00 DE]"},
      // A pair is one character, outside 1251: U+1F600.
      {"UTF-16 pair", Encoding::kUtf16Le, std::string("\x3D\xD8\x00\xDE", 4), "1 line 1 at 0 U+1F600 [F0 9F 98 80]"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.from, c.text), c.error) << c.name;
  // Replaced, a pair is one "?", and an odd end stays a fault.
  uint64_t replaced = 0;
  EXPECT_EQ(Decode(Encoding::kUtf16Le, std::string("\x3D\xD8\x00\xDE!\0", 6), 1, 4, 1, true, &replaced), "?!");
  EXPECT_EQ(replaced, 1u);
  EXPECT_EQ(Decode(Encoding::kKoi8R, "\x80\x81z", 1, 4, 1, true, &replaced), "??z");
  EXPECT_EQ(replaced, 2u);
  try {
    Decode(Encoding::kUtf16Le, std::string("a\0b", 3), 1, 4, 1, true);
    ADD_FAILURE() << "an odd byte at the end passed";
  } catch (const codepage::RecodeError&) {
  }
}

TEST(Encoding, NamesAsUsersTypeThemAndAsEditorsShowThem) {
  struct Case {
    const char* typed;
    codepage::Named named;
    Encoding encoding;
  };
  const Case cases[] = {
      {"KOI8-R", codepage::Named::kEncoding, Encoding::kKoi8R},  {"cp866", codepage::Named::kEncoding, Encoding::kCp866},
      {"UTF-16LE", codepage::Named::kEncoding, Encoding::kUtf16Le}, {"utf-16be", codepage::Named::kEncoding, Encoding::kUtf16Be},
      {"Windows-1251", codepage::Named::kEncoding, Encoding::kWindows1251},
      {"iso-8859-5", codepage::Named::kEncoding, Encoding::kIso8859_5},
      {"maccyrillic", codepage::Named::kEncoding, Encoding::kMacCyrillic}, {"utf-8", codepage::Named::kEncoding, Encoding::kUtf8},
      {"utf-16", codepage::Named::kUtf16, Encoding::kWindows1251}, {"AUTO", codepage::Named::kAuto, Encoding::kWindows1251},
      {"koi8-u", codepage::Named::kUnknown, Encoding::kWindows1251}, {"", codepage::Named::kUnknown, Encoding::kWindows1251},
  };
  for (const Case& c : cases) {
    Encoding e = Encoding::kWindows1251;
    EXPECT_EQ(codepage::ParseName(c.typed, e), c.named) << c.typed;
    EXPECT_EQ(e, c.encoding) << c.typed;
  }
  // quorlane-cli's warning names the option that recodes: it must read back as the same encoding.
  for (const Chart& chart : kCharts) {
    Encoding e = Encoding::kUtf8;
    EXPECT_EQ(codepage::ParseName(codepage::OptionName(chart.encoding), e), codepage::Named::kEncoding) << chart.name;
    EXPECT_EQ(e, chart.encoding) << chart.name;
  }
  EXPECT_EQ(codepage::DisplayName(Encoding::kKoi8R), "KOI8-R");
  EXPECT_EQ(codepage::DisplayName(Encoding::kUtf16Le), "UTF-16 (LE)");
}

TEST(Detect, FindsEachEncodingOfShortTextsAndOfCapitals) {
  const std::u16string texts[] = {kVerse, Capitals(kVerse), kProse, Capitals(kProse),
                                  u"Привет!\r\n", u"ПРИВЕТ, МИР\r\n"};
  for (const std::u16string& text : texts)
    for (const Chart& chart : kCharts) {
      if (chart.encoding == Encoding::kMacCyrillic) continue;  // named, never found
      const std::string source = InPage(text, chart);
      EXPECT_EQ(codepage::Detect(source, true), chart.encoding) << chart.name << ": " << source;
      // A head cut anywhere says the same.
      EXPECT_EQ(codepage::Detect(source.substr(0, source.size() - 1), false), chart.encoding) << chart.name;
    }
  for (const std::u16string& text : {kVerse, Capitals(kProse), std::u16string(u"Hi")}) {
    EXPECT_EQ(codepage::Detect("\xFF\xFE" + InUtf16(text, false), true), Encoding::kUtf16Le);
    EXPECT_EQ(codepage::Detect("\xFE\xFF" + InUtf16(text, true), true), Encoding::kUtf16Be);
    EXPECT_EQ(codepage::Detect(InUtf16(text, false), true), Encoding::kUtf16Le);
    EXPECT_EQ(codepage::Detect(InUtf16(text, true), true), Encoding::kUtf16Be);
  }
}

TEST(Detect, SettlesTheOtherCasesByTheirBytes) {
  struct Case {
    const char* name;
    std::string head;
    bool whole;
    Encoding found;
  };
  const Case cases[] = {
      {"empty", "", true, Encoding::kWindows1251},
      {"ASCII", "plain text\r\n", true, Encoding::kWindows1251},
      {"the UTF-8 mark", "\xEF\xBB\xBFplain", true, Encoding::kUtf8},
      {"UTF-8 Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8", true, Encoding::kUtf8},
      {"UTF-8 with a cut character at a head's end", "\xD0\x9F\xD1", false, Encoding::kUtf8},
      {"the UTF-16 LE mark alone", "\xFF\xFE", true, Encoding::kUtf16Le},
      {"the UTF-16 BE mark alone", "\xFE\xFF", true, Encoding::kUtf16Be},
      // No single-byte text holds 00: but a text of an odd length cannot be UTF-16.
      {"UTF-16 without a mark, odd", std::string("a\0b\0c", 5), true, Encoding::kWindows1251},
      {"UTF-16 without a mark, cut head", std::string("a\0b\0c", 5), false, Encoding::kUtf16Le},
      {"a binary file", std::string("\x01\x02\0\x03\x90\x91", 6), true, Encoding::kWindows1251},
      // «Ёж» — №1: the signs' high bytes are 20 and 21, but most units are Latin-1 or Cyrillic.
      {"UTF-16 without a mark, with signs", std::string("\xAB\0\x01\x04\x36\x04\xBB\0 \0\x14\x20 \0\x16\x21" "1\0", 18),
       true, Encoding::kUtf16Le},
      // ——№№a: most units are signs, too few with the high byte 00 or 04 to leave no doubt.
      {"mostly signs, no mark: not taken for UTF-16", std::string("\x14\x20\x14\x20\x16\x21\x16\x21" "a\0", 10), true,
       Encoding::kWindows1251},
      // "Ёжик" in 1251, A8 E6 E8 EA, reads in CP866 as "ицшк".
      {"1251 with yo", "\xA8\xE6\xE8\xEA", true, Encoding::kWindows1251},
      // Letters in no order, as tests and tables hold them: they read no better in another page.
      {"1251 letters in no order", testsupport::SampleText(64 * 1024), false, Encoding::kWindows1251},
      {"1251 bytes of every kind", testsupport::MixedText(64 * 1024), false, Encoding::kWindows1251},
      {"other letters in no order", testsupport::SampleText(64 * 1024, 3), false, Encoding::kWindows1251},
  };
  for (const Case& c : cases) EXPECT_EQ(codepage::Detect(c.head, c.whole), c.found) << c.name;
}

TEST(TextHead, GivesItsHeadBackInFrontOfTheRest) {
  struct Case {
    std::string text;
    size_t head;
    std::string seen;
    bool whole;
  };
  const Case cases[] = {
      {"", 4, "", true},
      {"abc", 4, "abc", true},
      {"abcd", 4, "abcd", true},  // the byte after the head tells: there is none
      {"abcde", 4, "abcd", false},
      {"abcdefghij", 4, "abcd", false},
  };
  for (const Case& c : cases)
    for (size_t piece : {1, 3, 100})
      for (size_t readSize : {1, 2, 4096}) {
        TextHead head(std::make_unique<StringSource>(c.text, piece), c.head);
        EXPECT_EQ(head.Head(), c.seen) << c.text;
        EXPECT_EQ(head.Whole(), c.whole) << c.text;
        EXPECT_EQ(testsupport::ReadAll(head, readSize), c.text) << c.text << " " << piece << " " << readSize;
      }
  // Not patient: what the first read gives, never taken for the whole text unless it is the end.
  for (const Case& c : cases) {
    TextHead head(std::make_unique<StringSource>(c.text, 2), c.head, false);
    EXPECT_EQ(head.Head(), c.seen.substr(0, 2)) << c.text;
    EXPECT_EQ(head.Whole(), c.text.empty()) << c.text;
    EXPECT_EQ(testsupport::ReadAll(head, 3), c.text) << c.text;
  }
}

}  // namespace
