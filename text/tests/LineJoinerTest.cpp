// Hard-wrapped lines joined into paragraphs: texts wrapped by hand at about 60 columns, and their
// paragraphs as a reader would rejoin them, written out here.
#include "text/LineJoiner.h"

#include "tests/support/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::StringSource;

// A paragraph wrapped at 63 columns: three lines that end near the width and a short last one.
const std::string kA1 = "Most books that libraries hand out as plain text are wrapped";
const std::string kA2 = "by hand at sixty to eighty columns, and every such line ends a";
const std::string kA3 = "row of the player early, so that each paragraph is chopped into";
const std::string kA4 = "pieces with half-empty rows between them.";
const std::string kA = kA1 + " " + kA2 + " " + kA3 + " " + kA4;
const std::string kParagraph[] = {kA1, kA2, kA3, kA4};

std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

std::string Join(const std::string& text, size_t piece, size_t readSize) {
  StringSource in(text, piece);
  paragraphs::LineJoiner joiner(in, 7);
  return testsupport::ReadAll(joiner, readSize);
}

TEST(LineJoiner, JoinsTheLinesOfEachParagraphByItsMarks) {
  struct Case {
    const char* name;
    std::string text;
    std::string joined;
  };
  const Case cases[] = {
      {"paragraphs parted by an empty line", Lines({kA1, kA2, kA3, kA4, "", kA1, kA2, kA3, kA4}),
       kA + "\r\n" + kA + "\r\n"},
      {"an empty line of blanks", Lines({kA1, kA2, kA3, kA4, " \t ", kA1, kA2, kA3, kA4}), kA + "\r\n" + kA + "\r\n"},
      {"paragraphs begun by an indent", Lines({"    " + kA1, kA2, kA3, kA4, "\t" + kA1, kA2, kA3, kA4}),
       kA + "\r\n" + kA + "\r\n"},
      {"a line that ends short, where nothing else marks a paragraph",
       Lines({kA1, kA2, kA3, kA4, kA1, kA2, kA3, kA4}), kA + "\r\n" + kA + "\r\n"},
      {"a dialogue's dash begins a paragraph",
       Lines({kA1, kA2, kA3, kA4, "", "- Yes, said the reader, and turned the page of the book over,", "and again.",
              "\x97 No, said the player, whose rows are only twenty-six wide."}),
       kA + "\r\n- Yes, said the reader, and turned the page of the book over, and again.\r\n"
            "\x97 No, said the player, whose rows are only twenty-six wide.\r\n"},
      {"a scene break: two empty lines or more give one blank row",
       Lines({kA1, kA2, kA3, kA4, "", "", "", kA1, kA2, kA3, kA4}), kA + "\r\n \r\n" + kA + "\r\n"},
      {"blanks around the lines dropped, one blank is no indent",
       Lines({kA1 + "   ", " " + kA2, kA3 + "\t", kA4 + " ", "", kA1, kA2, kA3, kA4}), kA + "\r\n" + kA + "\r\n"},
      {"a word cut at a hyphen joined, the hyphen kept",
       Lines({kA1, "by hand at sixty to eighty columns, and every such para-", "graph in 1990-",
              "1991 ended a row early, as the quick brown fox jumped over", "the dog.", "", kA1, kA2, kA3, kA4}),
       kA1 + " by hand at sixty to eighty columns, and every such para-graph in 1990- 1991 ended a row early, as the "
             "quick brown fox jumped over the dog.\r\n" + kA + "\r\n"},
      {"a hyphen after a blank is a dash, no word cut", Lines({kA1, kA2 + " -", kA3, kA4, "", kA1, kA2, kA3, kA4}),
       kA1 + " " + kA2 + " - " + kA3 + " " + kA4 + "\r\n" + kA + "\r\n"},
      {"a Cyrillic word cut at a hyphen",
       Lines({kA1, kA2, kA3 + " \xEF\xE5\xF0\xE5-", "\xED\xEE\xF1 " + kA4, "", kA1, kA2, kA3, kA4}),
       kA1 + " " + kA2 + " " + kA3 + " \xEF\xE5\xF0\xE5-\xED\xEE\xF1 " + kA4 + "\r\n" + kA + "\r\n"},
      {"lone LF line ends", Lines({kA1, kA2, kA3, kA4, "", kA1, kA2, kA3, kA4}, "\n"), kA + "\r\n" + kA + "\r\n"},
      {"a last line with no end keeps none", Lines({kA1, kA2, kA3, kA4, "", kA1, kA2, kA3}) + kA4,
       kA + "\r\n" + kA},
      {"empty lines at the start and at the end", Lines({"", "", kA1, kA2, kA3, kA4, "", kA1, kA2, kA3, kA4, "", ""}),
       " \r\n" + kA + "\r\n" + kA + "\r\n"},
      {"a lone CR stays a byte of its line", Lines({kA1 + "\r!", kA2, kA3, kA4, "", kA1, kA2, kA3, kA4}),
       kA1 + "\r! " + kA2 + " " + kA3 + " " + kA4 + "\r\n" + kA + "\r\n"},
  };
  for (const Case& c : cases)
    for (size_t piece : {1, 2, 5, 100000})
      for (size_t readSize : {1, 3, 4096}) EXPECT_EQ(Join(c.text, piece, readSize), c.joined) << c.name << " " << piece << " " << readSize;
}

TEST(LineJoiner, LeavesEveryOtherTextByteForByte) {
  const std::string verse =
      "\xCC\xEE\xF0\xEE\xE7 \xE8 \xF1\xEE\xEB\xED\xF6\xE5; \xE4\xE5\xED\xFC \xF7\xF3\xE4\xE5\xF1\xED\xFB\xE9!\r\n"
      "\xC5\xF9\xB8 \xF2\xFB \xE4\xF0\xE5\xEC\xEB\xE5\xF8\xFC, \xE4\xF0\xF3\xE3 \xEF\xF0\xE5\xEB\xE5\xF1\xF2\xED\xFB\xE9 \x97\r\n"
      "\xCF\xEE\xF0\xE0, \xEA\xF0\xE0\xF1\xE0\xE2\xE8\xF6\xE0, \xEF\xF0\xEE\xF1\xED\xE8\xF1\xFC:\r\n";
  const std::string texts[] = {
      "",
      verse,
      // One paragraph a line, of lengths as they come.
      Lines({kA, kA1 + " " + kA2, "", kA4, kA + " " + kA, kA2}),
      // Lines near one width, but too many short ones among them.
      Lines({kA1, kA4, kA4, kA2, kA4, kA4}),
      // Too few lines to tell.
      Lines({kA1, kA2}),
      // Wrapped at a width no one wraps at.
      Lines({kA + kA, kA + kA + "!", kA + kA + "?"}),
      std::string(200000, 'x'),
  };
  for (const std::string& text : texts)
    for (size_t piece : {1, 7, 100000}) EXPECT_EQ(Join(text, piece, 4096), text) << text.substr(0, 80);
}

TEST(LineJoiner, DecidesFromTheHeadAndStreamsLongLines) {
  // The head is hard-wrapped; what follows it is joined by the same rule, however long its lines:
  // a line of 300000 bytes, its blanks inside kept, and runs of blanks longer than any wait.
  const std::string head = Lines({kA1, kA2, kA3, kA4, ""});
  std::string text;
  while (text.size() < paragraphs::LineJoiner::kHeadSize) text += head;
  std::string expected;
  for (size_t n = 0; n < text.size() / head.size(); ++n) expected += kA + "\r\n";
  const std::string longLine = std::string(150000, 'x') + "  \t " + std::string(150000, 'y');
  const std::string blanks(paragraphs::LineJoiner::kMaxWaitingBlanks * 2 + 5, ' ');
  text += Lines({longLine, "z" + blanks + "z" + blanks, kA4});
  expected += longLine + " z" + blanks + "z " + kA4 + "\r\n";
  const std::string joined = Join(text, 65536, 4096);
  // The run at the line's end is dropped but for what waited longer than kMaxWaitingBlanks.
  const std::string keptOfTheLast(paragraphs::LineJoiner::kMaxWaitingBlanks * 2, ' ');
  EXPECT_EQ(joined, expected.substr(0, expected.size() - kA4.size() - 3) + keptOfTheLast + " " + kA4 + "\r\n");
}

TEST(Measure, TellsAWrappedTextByWhereItsLinesEnd) {
  const paragraphs::Wrapping w = paragraphs::Measure(Lines({kA1, kA2, kA3, kA4, "", kA1, kA2, kA3, kA4}), true);
  EXPECT_TRUE(w.hardWrapped);
  EXPECT_EQ(w.width, 63u);
  EXPECT_EQ(w.shortBelow, 48u);  // 63 - 63 / 4
  EXPECT_FALSE(w.shortEndsParagraph);
  EXPECT_TRUE(paragraphs::Measure(Lines({kA1, kA2, kA3, kA4, kA1}), true).shortEndsParagraph);
  // A head's cut last line is not counted: here it would make the third line of five.
  EXPECT_FALSE(paragraphs::Measure(Lines({kA1, kA4, kA3, kA4}) + kA2.substr(0, 50), false).hardWrapped);
  EXPECT_TRUE(paragraphs::Measure(Lines({kA1, kA4, kA3, kA4}) + kA2, true).hardWrapped);
}

}  // namespace
