// The wrap box taken into the conversion, and the question that a recoded text's first character
// missing from Windows-1251 brings, with both answers. Expected records are worked out by hand
// from the rules, or by testsupport's references (written from the rules, not from the engine)
// for texts too long for hand work.
#include "converter/tests/WindowFixture.h"

#include "tests/support/Reference.h"
#include "tests/support/ReferenceHyphenation.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

namespace window_test {
namespace {

using namespace uidriver;
using WindowWrapAndReplace = WindowFixture;

// The question at the first character that 1251 lacks: its line, its code, the character.
std::wstring ReplaceQuestion(int line, const std::wstring& code, const std::wstring& character) {
  return L"В строке " + std::to_wstring(line) + L" есть символ " + code + L" «" + character +
         L"», которого нет в кодировке Windows-1251.\r\n"
         L"Заменять такие символы похожими (или знаком «?») и продолжить преобразование?";
}

std::wstring SavingWithCount(const std::wstring& target, int count) {
  return std::wstring(kSaving) + target + L" (заменено символов: " + std::to_wstring(count) + L")";
}

// At N = 8 every kind of row: a line cut at its last space within 9 bytes (the space dropped,
// the row padded), a word longer than N cut, a space as the 9th byte, a leading space, a line of
// exactly N, a line whose dropped space leaves nothing, Windows-1251 Cyrillic (Жил-был кот =
// C6 E8 EB 2D E1 FB EB 20 EA EE F2), and a tail whose last row is written unpadded.
TEST_F(WindowWrapAndReplace, TheWrapBoxCutsLinesAtWordsOnlyWhenTicked) {
  const std::string text =
      "the cat sat on the mat\r\n"
      "abcdefghijk lm\r\n"
      "12345678 9\r\n"
      " lead\r\n"
      "exactly8\r\n"
      "abcdefgh \r\n"
      "\xC6\xE8\xEB-\xE1\xFB\xEB \xEA\xEE\xF2\r\n"
      "tail end here";
  const std::string wrapped = std::string("the cat ") + "sat on  " + "the mat " +  // 22 bytes: three rows
                              "abcdefgh" + "ijk lm  " +                          // no space in 9: cut at 8
                              "12345678" + "9       " +                          // the 9th byte a space
                              " lead   " +                                        // a first space stays
                              "exactly8" +                                        // N bytes: one row
                              "abcdefgh" +                                        // nothing after the space
                              "\xC6\xE8\xEB-\xE1\xFB\xEB " + "\xEA\xEE\xF2     " +
                              "tail end" + "here";                                // the tail's last row
  // Padded: 22 to 24, 14 to 16, 10 to 16, 5 to 8, 8, 9 to 16, 11 to 16, the tail as it is.
  const std::string padded = std::string("the cat sat on the mat  ") + "abcdefghijk lm  " + "12345678 9      " +
                             " lead   " + "exactly8" + "abcdefgh        " +
                             "\xC6\xE8\xEB-\xE1\xFB\xEB \xEA\xEE\xF2     " + "tail end here";
  const fs::path source = texts_ / L"Книга.txt";
  WriteBytes(source, text);
  struct Case {
    bool wrap;
    const std::string& records;
  };
  for (const Case& c : {Case{true, wrapped}, Case{false, padded}, Case{true, wrapped}}) {
    SCOPED_TRACE(c.wrap ? "ticked" : "clear");
    ConverterRoad road(L"8", source.wstring(), (texts_ / L"записи.txt").wstring());
    road.wrapWords = c.wrap;
    const RoadEnd end = Window().Convert(road);
    ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
    EXPECT_TRUE(end.question.empty());
    EXPECT_TRUE(ReadBytes(texts_ / L"записи.txt") == c.records) << ReadBytes(texts_ / L"записи.txt");
  }
}

// Longer texts, over many blocks: the wrapped records of a text in Windows-1251 and of a text
// recoded from UTF-8 (wrapped after recoding, in the player's bytes) are the reference's, for N
// shorter and longer than the words.
TEST_F(WindowWrapAndReplace, LongerTextsWrapAsTheReferenceSays) {
  const std::string text = testsupport::SampleText(400 * 1024);
  std::string utf8, twin;  // the same lines in UTF-8 and in Windows-1251: "Жж ёлка Ёж "
  while (utf8.size() < 200 * 1024) {
    for (int words = 1; words <= 9; ++words) {
      for (int w = 0; w < words; ++w) {
        utf8 += "\xD0\x96\xD0\xB6 \xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0 \xD0\x81\xD0\xB6 ";
        twin += "\xC6\xE6 \xB8\xEB\xEA\xE0 \xA8\xE6 ";
      }
      utf8 += "\r\n";
      twin += "\r\n";
    }
  }
  struct Case {
    const char* name;
    const std::string& source;
    const std::string& expectedFrom;
    int n;
  };
  const Case cases[] = {
      {"Windows-1251, N 26", text, text, 26},
      {"Windows-1251, N 5", text, text, 5},
      {"UTF-8 recoded, N 13", utf8, twin, 13},
  };
  const fs::path source = texts_ / L"Книга.txt", target = texts_ / L"записи.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(source, c.source);
    ConverterRoad road(std::to_wstring(c.n), source.wstring(), target.wstring(), true);
    road.wrapWords = true;
    const RoadEnd end = Window().Convert(road);
    ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
    EXPECT_TRUE(ReadBytes(target) == testsupport::ReferenceWrappedRecords(c.expectedFrom, static_cast<size_t>(c.n)))
        << "the output is not the reference's wrapped records";
  }
}

// The hyphenation box breaks Russian words, only with the wrap box ticked: at N = 8 the rows worked
// by hand (· a space), then a Russian text of many blocks against the reference; with the wrap box
// cleared again, the box left ticked but greyed, the lines are padded as they are.
TEST_F(WindowWrapAndReplace, TheHyphenationBoxBreaksWordsOnlyWithWordWrap) {
  using testsupport::Notes1251;
  const fs::path source = texts_ / L"Книга.txt", target = texts_ / L"записи.txt";
  WriteBytes(source, Notes1251("высокопревосходительство\r\nкто-нибудь там\r\nдом переносить"));
  ConverterRoad road(L"8", source.wstring(), target.wstring());
  road.wrapWords = true;
  road.hyphenate = true;
  RoadEnd end = Window().Convert(road);
  ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
  EXPECT_TRUE(ReadBytes(target) ==
              Notes1251("|высоко-·|превос-·|ходи-···|тельство|кто-····|нибудь··|там·····|дом·пе-·|реносить|"))
      << ReadBytes(target);

  const std::string text = testsupport::RussianText(300 * 1024, 8);
  WriteBytes(source, text);
  end = Window().Convert({L"26", source.wstring(), target.wstring()});
  ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
  EXPECT_TRUE(ReadBytes(target) == testsupport::ReferenceHyphenatedRecords(text, 26, testsupport::RuHyphen()))
      << "the output is not the reference's hyphenated records";

  ASSERT_TRUE(Window().SetWrapWords(false));
  ASSERT_TRUE(Window().Hyphenate());
  end = Window().Convert({L"26", source.wstring(), target.wstring()});
  ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
  EXPECT_TRUE(ReadBytes(target) == testsupport::ReferenceRecords(text, 26)) << "not the padded lines";

  // With the joining box ticked too, the paragraphs of a text hard-wrapped at 63 columns are joined
  // first and then hyphenated.
  const std::string a1 = "Most books that libraries hand out as plain text are wrapped";
  const std::string a2 = "by hand at sixty to eighty columns, and every such line ends a";
  const std::string a3 = "row of the player early, so that each paragraph is chopped into";
  const std::string a4 = Notes1251("pieces, высокопревосходительство.");
  const std::string para = a1 + " " + a2 + " " + a3 + " " + a4;
  WriteBytes(source, a1 + "\r\n" + a2 + "\r\n" + a3 + "\r\n" + a4 + "\r\n\r\n" + a1 + "\r\n" + a2 + "\r\n" + a3 +
                         "\r\n" + a4 + "\r\n");
  ConverterRoad joining(L"26", source.wstring(), target.wstring());
  joining.wrapWords = true;
  joining.joinLines = true;
  end = Window().Convert(joining);
  ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
  EXPECT_TRUE(Window().Hyphenate());
  EXPECT_TRUE(ReadBytes(target) ==
              testsupport::ReferenceHyphenatedRecords(para + "\r\n" + para + "\r\n", 26, testsupport::RuHyphen()))
      << ReadBytes(target);
}

// A recoded text with two characters that 1251 lacks (漢 = E6 BC A2, 字 = E5 AD 97, U+6F22 and
// U+5B57) in its second line: the question comes once, at the first, over the window and
// captioned as the window's boxes are. No: the usual fault, and nothing under the output's
// name, or the earlier output as it was. Yes: both replaced by "?" (Я = DF), and the status
// says how many.
TEST_F(WindowWrapAndReplace, TheReplacementQuestionWithEitherAnswer) {
  const fs::path source = texts_ / L"Книга.txt";
  WriteBytes(source, "ab\r\n\xD0\xAF \xE6\xBC\xA2\xE5\xAD\x97\r\n");
  const std::wstring question = ReplaceQuestion(2, L"U+6F22", L"漢");
  struct Case {
    const char* name;
    bool replace;
    bool fresh;  // no output under the target's name before
  };
  const Case cases[] = {
      {"no, a new output", false, true},
      {"no, an earlier output", false, false},
      {"yes, a new output", true, true},
      {"yes, an earlier output", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = texts_ / L"Книга для плейера.txt";
    fs::remove(target);
    if (!c.fresh) WriteBytes(target, "an earlier output");
    const std::set<std::wstring> before = Names(texts_);
    ConverterRoad road(L"4", source.wstring(), target.wstring(), true);
    road.replace = c.replace;
    const RoadEnd end = Window().Convert(road);
    ASSERT_TRUE(end.stuck.empty()) << end.stuck;
    EXPECT_EQ(end.question, Utf8Question(L"Книга.txt"));
    EXPECT_EQ(end.replaceQuestion, question);
    if (c.replace) {
      ASSERT_TRUE(end.converted) << win::Utf8(end.message);
      EXPECT_EQ(ReadBytes(target), "ab  \xDF ??");
      EXPECT_EQ(end.status, SavingWithCount(L"Книга для плейера.txt", 2));
    } else {
      EXPECT_EQ(end.message, L"В строке 2 есть символ U+6F22, которого нет в кодировке Windows-1251");
      EXPECT_EQ(ReadBytes(target), c.fresh ? "<missing>" : "an earlier output");
    }
    std::set<std::wstring> after = Names(texts_);
    if (c.fresh && c.replace) after.erase(target.filename().wstring());
    EXPECT_EQ(after, before) << "a file was left beside the output";
  }
}

TEST_F(WindowWrapAndReplace, TheReplacementQuestionStandsOverTheWindowWhileTheConversionWaits) {
  const fs::path source = texts_ / L"Книга.txt";
  WriteBytes(source, "\xD0\x96 caf\xC3\xA9\r\n");  // "Ж café"
  ASSERT_EQ(Window().Start({L"4", source.wstring(), (texts_ / L"записи.txt").wstring(), true}), "");
  HWND box = WaitMessageBox(Pid());
  ASSERT_TRUE(box) << "no question";
  EXPECT_EQ(MessageBoxText(box), ReplaceQuestion(1, L"U+00E9", L"é"));
  EXPECT_EQ(Text(box), kBoxCaption);
  EXPECT_EQ(GetWindow(box, GW_OWNER), main_);
  EXPECT_TRUE(GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO) && !GetDlgItem(box, IDCANCEL));
  EXPECT_TRUE(IsWindowVisible(progress_)) << "the conversion is under way while it asks";
  EXPECT_EQ(Status(), std::wstring(kSaving) + L"записи.txt");
  Answer(box, IDYES);
  WaitConverted();
  // Ж = C6; é gives e: "Ж cafe" is 6 bytes, padded to 8.
  EXPECT_EQ(ReadBytes(texts_ / L"записи.txt"), "\xC6 cafe  ");
  EXPECT_EQ(Status(), SavingWithCount(L"записи.txt", 1));
  // A recoded text with nothing to replace asks nothing, and the status counts nothing.
  WriteBytes(source, "\xD0\x96\r\n");
  const RoadEnd end = Window().Convert({L"4", source.wstring(), (texts_ / L"записи.txt").wstring(), true});
  ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
  EXPECT_TRUE(end.replaceQuestion.empty());
  EXPECT_EQ(end.status, std::wstring(kSaving) + L"записи.txt");
  EXPECT_EQ(ReadBytes(texts_ / L"записи.txt"), "\xC6   ");
}

// Each kind of replacement, worked out by hand at N = 8 after "yes" to both questions: marks
// (Mn, Me) and format characters (Cf) are dropped; a compatibility decomposition without its
// marks stands in when 1251 holds all of it; the dashes U+2010..U+2012 and the minus give "-";
// anything else "?". The mark at a text's very start is dropped silently, asks nothing and is not
// counted. Windows-1251: м у к а = EC F3 EA E0.
TEST_F(WindowWrapAndReplace, EachKindOfReplacementThroughTheWindow) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    std::wstring code, character;
    std::string records;
    int count;
  };
  const Case cases[] = {
      {"a stress mark", "\xD0\xBC\xD1\x83\xCC\x81\xD0\xBA\xD0\xB0\r\n", 1, L"U+0301", L"\u0301",
       "\xEC\xF3\xEA\xE0    ", 1},
      {"e with an acute", "ab\r\ncaf\xC3\xA9\r\n", 2, L"U+00E9", L"é", "ab      cafe    ", 1},
      {"the ligature fi", "\xEF\xAC\x81le\r\n", 1, L"U+FB01", L"ﬁ", "file    ", 1},
      {"a minus", "5 \xE2\x88\x92 3\r\n", 1, L"U+2212", L"−", "5 - 3   ", 1},
      {"a non-breaking hyphen and a figure dash", "a\xE2\x80\x91" "b\xE2\x80\x92" "c\r\n", 1, L"U+2011", L"‑",
       "a-b-c   ", 2},
      {"CJK characters", "x\r\ny\r\n\xE6\xBC\xA2\xE5\xAD\x97\r\n", 3, L"U+6F22", L"漢", "x       y       ??      ", 2},
      {"a zero-width space", "a\xE2\x80\x8B" "b\r\n", 1, L"U+200B", L"\u200B", "ab      ", 1},
      {"an en space", "a\xE2\x80\x82" "b\r\n", 1, L"U+2002", L"\u2002", "a b     ", 1},
      {"a full-width A", "\xEF\xBC\xA1" "1\r\n", 1, L"U+FF21", L"Ａ", "A1      ", 1},
      {"the mark at the start, e with an acute after it", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n", 1, L"U+00E9", L"é",
       "cafe    ", 1},
      {"the mark inside the text", "a\xEF\xBB\xBF" "b\r\n", 1, L"U+FEFF", L"\uFEFF", "ab      ", 1},
      {"all of them in one line, asked at the first",
       "\xC3\xA9\xCC\x81\xEF\xAC\x81\xE2\x88\x92\xE6\xBC\xA2\xE2\x80\x8B\xE2\x80\x82\xEF\xBB\xBF\r\n", 1,
       L"U+00E9", L"é", "efi-?   ", 8},
  };
  const fs::path source = texts_ / L"Книга.txt", target = texts_ / L"записи.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(source, c.text);
    ConverterRoad road(L"8", source.wstring(), target.wstring(), true);
    road.replace = true;
    const RoadEnd end = Window().Convert(road);
    ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
    EXPECT_EQ(end.question, Utf8Question(L"Книга.txt"));
    EXPECT_EQ(end.replaceQuestion, ReplaceQuestion(c.line, c.code, c.character));
    EXPECT_EQ(ReadBytes(target), c.records);
    EXPECT_EQ(end.status, SavingWithCount(L"записи.txt", c.count));
  }
}

// A text of only the mark at its start and letters that 1251 has asks nothing.
TEST_F(WindowWrapAndReplace, TheMarkAtTheStartAloneAsksNothing) {
  const fs::path source = texts_ / L"Книга.txt", target = texts_ / L"записи.txt";
  WriteBytes(source, "\xEF\xBB\xBF\xD0\x96\xD0\xB6\r\n");
  ConverterRoad road(L"4", source.wstring(), target.wstring(), true);
  road.replace = true;
  const RoadEnd end = Window().Convert(road);
  ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
  EXPECT_TRUE(end.replaceQuestion.empty());
  EXPECT_EQ(ReadBytes(target), "\xC6\xE6  ");
  EXPECT_EQ(end.status, std::wstring(kSaving) + L"записи.txt");
}

}  // namespace
}  // namespace window_test
