// Hyphenated word wrap: tables worked out by hand from the rule, and the engine against the
// reference of tests/support, which reads TeX's own pattern file and applies the rule's words a
// row at a time.
#include "engine/Hyphenation.h"
#include "engine/Records.h"
#include "tests/support/ReferenceHyphenation.h"
#include "tests/support/Strings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::Notes1251;
using testsupport::ReferenceHyphenatedRecords;
using testsupport::RuHyphen;

// The records of source, fed to a writer in pieces of at most `piece` bytes with a batch of `batch`.
std::string Hyphenated(const std::string& source, int32_t n, size_t piece = SIZE_MAX, size_t batch = 1 << 16) {
  testsupport::StringSink out;
  records::RecordWriter writer(n, out, batch, records::Layout::kHyphenated);
  for (size_t at = 0; at < source.size(); at += std::min(piece, source.size() - at))
    writer.Feed(source.data() + at, std::min(piece, source.size() - at));
  writer.Finish();
  return out.data;
}

// The breaks of a word as "пе-ре-но-сить".
std::string Marked(const std::string& word) {
  std::vector<unsigned char> breaks(word.size());
  hyphenation::Breaks(reinterpret_cast<const unsigned char*>(word.data()), word.size(), true, true, breaks.data());
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) out += std::string(breaks[i] ? "-" : "") + word[i];
  return out;
}

// Each row between bars, · a space; every line of a source ends in CR LF unless it is a tail.
TEST(HyphenatedRecords, WorkedByHand) {
  struct Case {
    const char* what;
    int32_t n;
    const char* source;  // \n stands for CR LF
    const char* expected;
  } cases[] = {
      {"a word's last point that fits", 8, "переносить\n", "|перено-·|сить····|"},
      {"a compound breaks after its hyphen", 8, "кто-нибудь там\n", "|кто-····|нибудь··|там·····|"},
      {"a point after a space", 8, "дом переносить\n", "|дом·пе-·|реносить|"},
      {"a word of several rows, each at its last point", 8, "высокопревосходительство\n",
       "|высоко-·|превос-·|ходи-···|тельство|"},
      {"a compound, then its second word's points", 8, "экс-чемпионат мира\n", "|экс-····|чемпио-·|нат·мира|"},
      {"N = 5", 5, "переопределение\n", "|пере-|опре-|деле-|ние··|"},
      {"no point in a word longer than N: cut", 3, "мысль\n", "|мыс|ль·|"},
      {"a point that would leave one letter in front", 2, "ода\n", "|од|а·|"},
      {"a point that would leave one letter behind", 4, "идея!\n", "|идея|!···|"},
      {"an exception's own break", 3, "если\n", "|ес-|ли·|"},
      {"a compound whose hyphen lies past the row: cut, then its parts", 4, "северо-восточный\n",
       "|севе|ро-·|во-·|сточ|ный·|"},
      {"a hyphen at the row's end", 3, "из-за\n", "|из-|за·|"},
      {"capitals", 8, "ПЕРЕНОСИТЬ\n", "|ПЕРЕНО-·|СИТЬ····|"},
      {"ё read as е", 5, "зелёный\n", "|зелё-|ный··|"},
      {"Ё read as е", 5, "ЗЕЛЁНЫЙ\n", "|ЗЕЛЁ-|НЫЙ··|"},
      {"Latin is never hyphenated, nor its hyphen a compound's", 6, "well-known\n", "|well-k|nown··|"},
      {"digits are never hyphenated", 4, "1234567\n", "|1234|567·|"},
      {"a digit splits a word", 4, "зд0ровье\n", "|зд0р|овье|"},
      {"a space at N + 1 ends the row", 4, "abcd ef\n", "|abcd|ef··|"},
      {"a dropped space leaves no row", 4, "abcd \n", "|abcd|"},
      {"a tail's last row is not padded", 8, "переносить", "|перено-·|сить|"},
      {"a tail that fits", 8, "дом", "|дом|"},
      {"N = 1", 1, "кто-то\n", "|к|т|о|-|т|о|"},
      {"N = 2", 2, "переносить\n", "|пе|ре|но|си|ть|"},
      {"a line end at a line's start is text", 4, "\nпере\n", "|\r\nпе|ре··|"},
  };
  for (const Case& c : cases) {
    std::string source;
    for (const char* p = c.source; *p; ++p) source += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
    const std::string text = Notes1251(source), expected = Notes1251(c.expected);
    EXPECT_EQ(Hyphenated(text, c.n), expected) << c.what;
    EXPECT_EQ(Hyphenated(text, c.n, 1, 1), expected) << c.what << ", a byte at a time";
    EXPECT_EQ(ReferenceHyphenatedRecords(text, static_cast<size_t>(c.n), RuHyphen()), expected)
        << c.what << " (the reference)";
  }
}

TEST(Hyphenation, BreaksOfWordsWorkedByHand) {
  struct Case {
    const char* word;
    const char* marked;
  } cases[] = {
      {"переносить", "пе-ре-но-сить"},
      {"высокопревосходительство", "вы-со-ко-пре-вос-хо-ди-тель-ство"},
      {"переопределение", "пе-ре-опре-де-ле-ние"},
      {"если", "ес-ли"},  // an exception: the patterns alone give none
      {"ода", "ода"},     // one letter would stay in front
      {"идея", "идея"},   // and behind
      {"мысль", "мысль"},
      {"ЗЕЛЁНЫЙ", "ЗЕ-ЛЁ-НЫЙ"},
  };
  for (const Case& c : cases) EXPECT_EQ(Marked(Notes1251(c.word)), Notes1251(c.marked)) << c.word;
}

// The engine's table and trie against the reference's reading of the TeX file, word by word, on
// random strings of Cyrillic letters in both cases, and on stretches of long words.
TEST(Hyphenation, MatchesTheReferenceOnRandomWords) {
  std::mt19937 random(36);
  const std::string letters = Notes1251("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАЕЁОЯ");
  for (int i = 0; i < 20000; ++i) {
    std::string word;
    const size_t length = 1 + random() % 14;
    for (size_t k = 0; k < length; ++k) word += letters[random() % letters.size()];
    const std::vector<bool> expected = testsupport::ReferencePoints(word, RuHyphen());
    std::vector<unsigned char> breaks(word.size());
    hyphenation::Breaks(reinterpret_cast<const unsigned char*>(word.data()), word.size(), true, true, breaks.data());
    for (size_t k = 0; k < word.size(); ++k) ASSERT_EQ(breaks[k] != 0, expected[k]) << "at " << k;
  }
}

TEST(Hyphenation, AStretchOfALongWordBreaksAsTheWholeWordFarFromItsCutEdges) {
  std::mt19937 random(7);
  const std::string letters = Notes1251("абвгдеежзийклмнопрстуфхцчшщъыьэюя");
  for (int i = 0; i < 500; ++i) {
    std::string word;
    for (size_t k = 0; k < 80; ++k) word += letters[random() % letters.size()];
    const std::vector<bool> whole = testsupport::ReferencePoints(word, RuHyphen());
    const size_t from = random() % 30, to = 50 + random() % 30;
    std::vector<unsigned char> breaks(to - from);
    hyphenation::Breaks(reinterpret_cast<const unsigned char*>(word.data()) + from, to - from, from == 0,
                        to == word.size(), breaks.data());
    for (size_t k = from + hyphenation::kReach; k + hyphenation::kReach < to; ++k)
      ASSERT_EQ(breaks[k - from] != 0, whole[k]) << "at " << k;
  }
}

TEST(HyphenatedRecords, MatchesTheReferenceOnRandomRussianTexts) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const std::string text = testsupport::RussianText(40000, seed);
    std::mt19937 random(seed);
    for (int32_t n : {1, 2, 3, 5, 8, 13, 16, 26, 40, 64, 200}) {
      const std::string expected = ReferenceHyphenatedRecords(text, static_cast<size_t>(n), RuHyphen());
      ASSERT_EQ(Hyphenated(text, n), expected) << "N = " << n << ", seed " << seed;
      ASSERT_EQ(Hyphenated(text, n, 1 + random() % 100, 1 + random() % 300), expected)
          << "N = " << n << ", seed " << seed << ", in pieces";
    }
  }
}

// A line longer than the open line's compaction: its rows settle while the line is still open,
// the letters before the row kept for the patterns; and a compound's "-" counts only within reach.
TEST(HyphenatedRecords, LongLinesAndTheCompoundsReach) {
  const std::string word = Notes1251("переносить ");
  std::string line;
  while (line.size() < 300000) line += word;
  for (int32_t n : {7, 26, 1000}) {
    const std::string text = line + "\r\n";
    EXPECT_EQ(Hyphenated(text, n, 70000), ReferenceHyphenatedRecords(text, static_cast<size_t>(n), RuHyphen()))
        << "N = " << n;
  }
  // One run of letters with a "-" between two of them: near enough, a compound; past the reach,
  // not, and the row breaks at the word's points.
  for (size_t gap : {size_t{100}, records::kHyphenRunReach - 20, records::kHyphenRunReach + 20}) {
    std::string run = Notes1251("переносить");
    while (run.size() < gap) run += Notes1251("а");
    run += Notes1251("-дом");
    const std::string text = run + "\r\n";
    const std::string expected = ReferenceHyphenatedRecords(text, 8, RuHyphen());
    EXPECT_EQ(Hyphenated(text, 8, 4096), expected) << "gap " << gap;
    EXPECT_EQ(expected.substr(0, 8), gap > records::kHyphenRunReach ? Notes1251("перено- ") : Notes1251("переноси"))
        << "gap " << gap;
  }
}

}  // namespace
