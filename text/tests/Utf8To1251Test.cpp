// UTF-8 texts on their way to the player's code page, and what the decoder tells of each fault
// (each program words it in its own messages; here a plain wording of the fault's fields). Expected bytes are worked out by hand from the code page's chart (А..я are C0..FF,
// Ё A8, ё B8, № B9, — 97, € 88).
#include "text/Replacement.h"
#include "text/Utf8To1251.h"

#include "tests/support/ReplacementCases.h"
#include "tests/support/Strings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::StringSink;
using testsupport::StringSource;
using testsupport::Utf8Of;

// The line, and the character or the bytes that are not UTF-8, as the decoder reports them.
std::string Worded(const codepage::Fault& fault) {
  const std::string line = "line " + std::to_string(fault.line) + ": ";
  if (fault.kind == codepage::Fault::Kind::kNotUtf8) return line + "bytes " + codepage::HexBytes(fault.evidence);
  return line + codepage::CodePointName(fault.code);
}

// Everything the recoder delivers, read through reads of readSize.
std::string Recode(const std::string& utf8, size_t piece, size_t block, size_t readSize) {
  StringSource in(utf8, piece);
  codepage::Utf8To1251 recoder(in, Worded, block);
  const std::string out = testsupport::ReadAll(recoder, readSize);
  EXPECT_EQ(recoder.Consumed(), utf8.size());
  return out;
}

std::string ErrorOf(const std::string& utf8) {
  try {
    Recode(utf8, 3, 8, 5);
  } catch (const codepage::RecodeError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(LooksLikeUtf8, TakesTheMarkOrValidTextWithAWideCharacter) {
  struct Case {
    const char* name;
    std::string head;
    bool whole;
    bool utf8;
  };
  const Case cases[] = {
      {"empty", "", true, false},
      {"ASCII only", "plain text\r\n", true, false},
      {"the mark before ASCII", "\xEF\xBB\xBFplain", true, true},
      {"Cyrillic in UTF-8", "\xD0\x9F\xD1\x80\xD0\xB8", true, true},
      {"Cyrillic in 1251", "\xCF\xF0\xE8\xE2\xE5\xF2", true, false},
      {"1251 that happens to hold one valid pair, then not", "\xD0\x9F\xCF\xF0", true, false},
      {"a character cut by the end of a head", "ab\xD0\x9F" "c\xE2\x80", false, true},
      {"a character cut by the end of the text", "ab\xD0\x9F" "c\xE2\x80", true, false},
      {"a cut character and no whole wide one", "abc\xD0", false, false},
      {"a cut that cannot become valid", "ab\xD0\x9F\xE0\x80", false, false},
      {"an overlong slash", "a\xC0\xAF", true, false},
      {"a UTF-16 surrogate", "\xD0\x9F\xED\xA0\x80", true, false},
      {"beyond U+10FFFF", "\xD0\x9F\xF4\x90\x80\x80", true, false},
      {"a four-byte character", "\xF0\x9F\x98\x80", true, true},
  };
  for (const Case& c : cases) EXPECT_EQ(codepage::LooksLikeUtf8(c.head, c.whole), c.utf8) << c.name;
}

TEST(Utf8To1251, RecodesEveryKindOfCharacterInAnyPieces) {
  // "Ёж №5 — €1" then "Привет", with the mark in front: the mark goes, the rest is one byte each.
  const std::string utf8 =
      "\xEF\xBB\xBF\xD0\x81\xD0\xB6 \xE2\x84\x96" "5 \xE2\x80\x94 \xE2\x82\xAC" "1\r\n"
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n\xD1\x91";
  const std::string cp1251 = "\xA8\xE6 \xB9" "5 \x97 \x88" "1\r\n\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xB8";
  for (size_t piece : {1, 2, 3, 7, 1000})
    for (size_t block : {8, 9, 64})
      for (size_t readSize : {1, 4, 4096}) {
        SCOPED_TRACE(std::to_string(piece) + " " + std::to_string(block) + " " + std::to_string(readSize));
        EXPECT_EQ(Recode(utf8, piece, block, readSize), cp1251);
      }
  // A mark that is not at the start is a character like any other, and 1251 has none.
  EXPECT_EQ(ErrorOf("a\xEF\xBB\xBF"), "line 1: U+FEFF");
}

TEST(Utf8To1251, StopsAtWhatCannotBeRecodedNamingTheLine) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string message;
  };
  const Case cases[] = {
      {"a Chinese character on line 3", "ab\r\n\xD0\x9F\r\ncd \xE6\xBC\xA2", "line 3: U+6F22"},
      {"a character beyond 16 bits", "\n\xF0\x9F\x98\x80", "line 2: U+1F600"},
      {"a lone CR does not count as a line end", "a\rb\xC3\xA9", "line 1: U+00E9"},
      {"a 1251 byte", "ab\r\ncd\xFF", "line 2: bytes FF"},
      {"a continuation byte missing", "\xD0\x9Fx\xD0z", "line 1: bytes D0 7A"},
      {"the text ends inside a character", "\n\n\xE2\x80", "line 3: bytes E2 80"},
      {"an overlong form", "\xE0\x80\xAF", "line 1: bytes E0 80"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.utf8), c.message) << c.name;
}

TEST(Utf8To1251, FeedsTheRecordEngineCharactersNotBytes) {
  // N = 4: "Привет" is 6 player characters, padded to 8; "мир" is 3, padded to 4.
  StringSource in("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n\xD0\xBC\xD0\xB8\xD1\x80\r\n", 5);
  codepage::Utf8To1251 recoder(in, Worded, 16);
  StringSink out;
  records::Convert(recoder, 22, 4, out);
  EXPECT_EQ(out.data, "\xCF\xF0\xE8\xE2\xE5\xF2  \xEC\xE8\xF0 ");
}

}  // namespace

namespace {

struct Replaced {
  std::string out;
  uint64_t count = 0;
  int asked = 0;
};

// Recodes with replacement allowed (or refused), through reads of readSize.
Replaced RecodeReplacing(const std::string& utf8, size_t piece, size_t block, size_t readSize, bool allow = true) {
  StringSource in(utf8, piece);
  codepage::Utf8To1251 recoder(in, Worded, block);
  Replaced result;
  recoder.AllowReplacement([&](const codepage::Fault& fault) {
    ++result.asked;
    EXPECT_EQ(fault.kind, codepage::Fault::Kind::kNotIn1251);
    return allow;
  });
  result.out = testsupport::ReadAll(recoder, readSize);
  result.count = recoder.Replaced();
  EXPECT_EQ(recoder.Consumed(), utf8.size());
  return result;
}

TEST(Utf8To1251, ReplacesWhat1251LacksOneCharacterAtATime) {
  // Worked by hand from the rule: marks and format characters go; a compatibility decomposition
  // stays without its marks when 1251 has all of it; dashes and the minus become "-"; else "?".
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp1251;
    uint64_t replaced;
  };
  const Case cases[] = {
      {"a stress mark U+0301 after е", "\xD0\xB5\xCC\x81", "\xE5", 1},
      {"an enclosing circle U+20DD", "a\xE2\x83\x9D" "b", "ab", 1},
      {"é is e", "caf\xC3\xA9", "cafe", 1},
      {"ѐ is е without its grave", "\xD1\x90", "\xE5", 1},
      {"the ligature ﬁ is fi", "\xEF\xAC\x81" "x", "fix", 1},
      {"the ligature ﬃ is ffi", "\xEF\xAC\x83", "ffi", 1},
      {"a minus U+2212", "5\xE2\x88\x92" "3", "5-3", 1},
      {"a hyphen U+2010 and a non-breaking one U+2011", "a\xE2\x80\x90" "b\xE2\x80\x91" "c", "a-b-c", 2},
      {"a figure dash U+2012", "\xE2\x80\x92", "-", 1},
      {"a CJK character", "\xE6\xBC\xA2", "?", 1},
      {"an emoji beyond 16 bits", "\xF0\x9F\x98\x80", "?", 1},
      {"½ decomposes to a fraction slash that 1251 lacks", "\xC2\xBD", "?", 1},
      {"a zero-width space", "a\xE2\x80\x8B" "b", "ab", 1},
      {"a right-to-left mark", "\xE2\x80\x8F" "a", "a", 1},
      {"an en space", "a\xE2\x80\x82" "b", "a b", 1},
      {"full-width Ａ and Ｚ", "\xEF\xBC\xA1\xEF\xBC\xBA", "AZ", 2},
      {"a mathematical bold A", "\xF0\x9D\x90\x80", "A", 1},
      {"a byte order mark at the start is dropped uncounted", "\xEF\xBB\xBF" "ab", "ab", 0},
      {"a byte order mark inside is dropped and counted", "a\xEF\xBB\xBF" "b", "ab", 1},
      {"both marks", "\xEF\xBB\xBF\xEF\xBB\xBF" "a", "a", 1},
      {"characters 1251 has are not counted", "\xD0\x81\xE2\x84\x96\xC2\xA0", "\xA8\xB9\xA0", 0},
      {"one of each on two lines", "\xC3\xA9\xE6\xBC\xA2\r\n\xE2\x80\x8B\xEF\xAC\x81", "e?\r\nfi", 4},
  };
  for (const Case& c : cases)
    for (size_t piece : {1, 1000})
      for (size_t readSize : {1, 2, 4096}) {
        const Replaced r = RecodeReplacing(c.utf8, piece, 8, readSize);
        EXPECT_EQ(r.out, c.cp1251) << c.name << ", pieces " << piece << ", reads " << readSize;
        EXPECT_EQ(r.count, c.replaced) << c.name;
        EXPECT_EQ(r.asked, c.replaced > 0 ? 1 : 0) << c.name;
      }
}

TEST(Utf8To1251, ReplacesEveryKindOfCharacterAsWorkedOutByHand) {
  // The table's answer, and the same answer inside a line, where the decoder must neither lose
  // nor add a byte around it.
  for (const testsupport::HandWorkedReplacement& c : testsupport::kHandWorkedReplacements) {
    EXPECT_EQ(codepage::Replacement(c.code), c.cp1251) << c.why;
    const Replaced r = RecodeReplacing("<" + Utf8Of(c.code) + ">", 2, 8, 3);
    EXPECT_EQ(r.out, "<" + std::string(c.cp1251) + ">") << c.why;
    EXPECT_EQ(r.count, 1u) << c.why;
  }
}

TEST(Utf8To1251, AsksOnceAndARefusalIsTheUsualFault) {
  // Refused: the first character that 1251 lacks stops the text as it always did.
  try {
    RecodeReplacing("ab\r\ncd \xE6\xBC\xA2\xC3\xA9", 3, 8, 5, false);
    ADD_FAILURE() << "no error";
  } catch (const codepage::RecodeError& e) {
    EXPECT_STREQ(e.what(), "line 2: U+6F22");
  }
  // The question gets the fault of the first such character, and is asked no more.
  StringSource in("x\n\xC3\xA9\xE6\xBC\xA2\xC3\xA9");
  codepage::Utf8To1251 recoder(in, Worded, 8);
  std::vector<codepage::Fault> asked;
  recoder.AllowReplacement([&](const codepage::Fault& fault) {
    asked.push_back(fault);
    return true;
  });
  EXPECT_EQ(testsupport::ReadAll(recoder, 3), "x\ne?e");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].code, U'\u00E9');
  EXPECT_EQ(asked[0].offset, 2u);
  EXPECT_EQ(asked[0].line, 2u);
  EXPECT_EQ(recoder.Replaced(), 3u);
}

TEST(Utf8To1251, BytesThatAreNotUtf8StayAFaultWhenReplacing) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string message;
  };
  const Case cases[] = {
      {"a 1251 byte after a replaced character", "\xC3\xA9" "ab\xFF", "line 1: bytes FF"},
      {"a cut character at the end", "\xE6\xBC\xA2\n\xE2\x80", "line 2: bytes E2 80"},
      {"a surrogate", "\xED\xA0\x80", "line 1: bytes ED A0"},
  };
  for (const Case& c : cases) {
    try {
      RecodeReplacing(c.utf8, 2, 8, 3);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const codepage::RecodeError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
  }
}

}  // namespace

namespace {

// What a decoding ends with: its bytes, its replacements, where it stopped, and its fault worded
// with the offset, so that two paths must agree on every field the programs show.
struct Outcome {
  std::string out;
  uint64_t replaced = 0;
  uint64_t consumed = 0;
  std::string fault;
  bool operator==(const Outcome& o) const {
    return out == o.out && replaced == o.replaced && consumed == o.consumed && fault == o.fault;
  }
};

Outcome DecodeBy(codepage::Utf8To1251::Path path, const std::string& utf8, size_t piece, size_t block,
                 size_t readSize, bool replace) {
  StringSource in(utf8, piece);
  auto word = [](const codepage::Fault& f) {
    return Worded(f) + " at " + std::to_string(f.offset) + " [" + codepage::HexBytes(f.sequence) + "]";
  };
  codepage::Utf8To1251 recoder(in, word, block, path);
  if (replace) recoder.AllowReplacement([](const codepage::Fault&) { return true; });
  Outcome o;
  std::string chunk(readSize, '\0');
  try {
    for (size_t n; (n = recoder.Read(chunk.data(), readSize)) > 0;) o.out.append(chunk, 0, n);
  } catch (const codepage::RecodeError& e) {
    o.fault = e.what();
  }
  o.replaced = recoder.Replaced();
  o.consumed = recoder.Consumed();
  return o;
}

// The runs of ASCII and two-byte Cyrillic, by sixteen bytes (where the processor can) and by eight,
// are held to the decoder of one character at a time, which stays whole beside them: random texts of those runs mixed with what the runs leave to it
// (letters of U+0400..U+047F that 1251 lacks, other scripts, soft hyphens, a mark, bytes that are
// no UTF-8, a pair cut by the text's end), cut into pieces and blocks that split the pairs.
TEST(Utf8To1251, RunsAtOnceDecodeAsOneCharacterAtATime) {
  const std::vector<std::string> parts = {
      "a", "Z", " ", "  ", "\n", "\r\n", "\t", "12345678", "plain ascii text of some length ",
      "\xD0\x90", "\xD0\xBF", "\xD1\x80", "\xD1\x8F", "\xD0\x81", "\xD1\x91",  // А п р я Ё ё
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",                    // Привет
      "\xD0\x82", "\xD1\x9F", "\xD0\x80", "\xD1\x90", "\xD1\xA0", "\xD1\xBF",  // Ђ џ, and four 1251 lacks
      "\xD2\x90", "\xC2\xAD", "\xC2\xA0", "\xE2\x80\x94", "\xE6\xBC\xA2", "\xF0\x9F\x98\x80",
      "\xEF\xBB\xBF", "\xC3\xA9",
  };
  const std::vector<std::string> faults = {"\xD0", "\xD1", "\xD0z", "\xD1\xD0", "\x80", "\xFF", "\xC0\xAF", "\xE2\x80"};
  std::mt19937 random(1251);
  for (int round = 0; round < 3000; ++round) {
    std::string utf8;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) utf8 += parts[random() % parts.size()];
    if (random() % 4 == 0) {
      const size_t at = random() % (utf8.size() + 1);
      utf8 = utf8.substr(0, at) + faults[random() % faults.size()] + utf8.substr(at);
    }
    const size_t piece = 1 + random() % 40, block = 4 + random() % 60, readSize = 1 + random() % 80;
    const bool replace = random() % 2;
    SCOPED_TRACE(testing::Message() << "round " << round << " piece " << piece << " block " << block << " read "
                                    << readSize << " replace " << replace << " text " << codepage::HexBytes(utf8));
    const Outcome characters =
        DecodeBy(codepage::Utf8To1251::Path::kCharacters, utf8, piece, block, readSize, replace);
    for (const auto path : {codepage::Utf8To1251::Path::kRuns, codepage::Utf8To1251::Path::kWordRuns}) {
      const Outcome runs = DecodeBy(path, utf8, piece, block, readSize, replace);
      ASSERT_TRUE(runs == characters) << "path " << static_cast<int>(path) << ": " << runs.out.size() << " bytes, "
                                      << runs.fault << " against " << characters.out.size() << " bytes, "
                                      << characters.fault;
    }
  }
}

}  // namespace
