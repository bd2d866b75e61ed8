// UTF-8 texts on their way to the player's code page, as the window recodes them and words their
// faults. Expected bytes are worked out by hand from the code page's chart (А..я are C0..FF,
// Ё A8, ё B8, № B9, — 97, € 88).
#include "Utf8To1251.h"
#include "WindowMessages.h"

#include "Strings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::StringSink;
using testsupport::StringSource;

// Everything the recoder delivers, read through reads of readSize.
std::string Recode(const std::string& utf8, size_t piece, size_t block, size_t readSize) {
  StringSource in(utf8, piece);
  codepage::Utf8To1251 recoder(in, window_messages::RecodeFault, block);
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
  EXPECT_EQ(ErrorOf("a\xEF\xBB\xBF"), "В строке 1 есть символ U+FEFF, которого нет в кодировке Windows-1251");
}

TEST(Utf8To1251, StopsAtWhatCannotBeRecodedNamingTheLine) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string message;
  };
  const Case cases[] = {
      {"a Chinese character on line 3", "ab\r\n\xD0\x9F\r\ncd \xE6\xBC\xA2", "В строке 3 есть символ U+6F22, которого нет в кодировке Windows-1251"},
      {"a character beyond 16 bits", "\n\xF0\x9F\x98\x80", "В строке 2 есть символ U+1F600, которого нет в кодировке Windows-1251"},
      {"a lone CR does not count as a line end", "a\rb\xC3\xA9", "В строке 1 есть символ U+00E9, которого нет в кодировке Windows-1251"},
      {"a 1251 byte", "ab\r\ncd\xFF", "В строке 2 есть байты, которых не бывает в тексте UTF-8: FF"},
      {"a continuation byte missing", "\xD0\x9Fx\xD0z", "В строке 1 есть байты, которых не бывает в тексте UTF-8: D0 7A"},
      {"the text ends inside a character", "\n\n\xE2\x80", "В строке 3 есть байты, которых не бывает в тексте UTF-8: E2 80"},
      {"an overlong form", "\xE0\x80\xAF", "В строке 1 есть байты, которых не бывает в тексте UTF-8: E0 80"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.utf8), c.message) << c.name;
}

TEST(Utf8To1251, FeedsTheRecordEngineCharactersNotBytes) {
  // N = 4: "Привет" is 6 player characters, padded to 8; "мир" is 3, padded to 4.
  StringSource in("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n\xD0\xBC\xD0\xB8\xD1\x80\r\n", 5);
  codepage::Utf8To1251 recoder(in, window_messages::RecodeFault, 16);
  StringSink out;
  records::Convert(recoder, 22, 4, out);
  EXPECT_EQ(out.data, "\xCF\xF0\xE8\xE2\xE5\xF2  \xEC\xE8\xF0 ");
}

}  // namespace
