// Texts written in UTF-8, which the window offers to recode for the player, and files dropped on
// the window, which take the road of the open dialog. Every expected record here is worked out
// by hand or by testsupport::ReferenceRecords from a Windows-1251 twin written by hand.
#include "converter/tests/WindowFixture.h"

#include "tests/support/Reference.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <set>
#include <string>

namespace window_test {
namespace {

using namespace uidriver;
using WindowUtf8AndDrops = WindowFixture;

// Each source with its records at N = 4, worked out by hand. Windows-1251: П р и в е т = CF F0 E8
// E2 E5 F2, м и р = EC E8 F0, Ё = A8, ж = E6.
TEST_F(WindowUtf8AndDrops, Utf8SourcesAreRecodedOnlyWhenTheUserAgrees) {
  const std::string privet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2", mir1251 = "\xEC\xE8\xF0";
  const std::string privet8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", mir8 = "\xD0\xBC\xD0\xB8\xD1\x80";
  std::string zhzh, zhzhRecords;  // 20000 lines "Жж" in UTF-8, 122880 bytes: beyond 100 KiB
  for (int i = 0; i < 20000; ++i) {
    zhzh += "\xD0\x96\xD0\xB6\r\n";
    zhzhRecords += "\xD0\x96\xD0\xB6";  // 4 bytes: a whole record as they are
  }
  struct Case {
    const char* name;
    std::string text;
    bool asks;
    std::string yes, no;     // the records after either answer
    std::wstring yesError;   // or the message after Yes
    bool fresh = false;      // the output does not exist before
  };
  const Case cases[] = {
      {"Windows-1251 Cyrillic", privet1251 + "\r\n" + mir1251 + "\r\n", false, "", privet1251 + "  " + mir1251 + " ", L""},
      {"ASCII", "ab\r\ncdefg\r\n", false, "", "ab  cdefg   ", L""},
      {"UTF-8", privet8 + "\r\n" + mir8 + "\r\n", true, privet1251 + "  " + mir1251 + " ", privet8 + mir8 + "  ", L""},
      {"UTF-8 with the mark", "\xEF\xBB\xBF" "ab\r\n\xD0\x81\xD0\xB6\r\n", true, "ab  \xA8\xE6  ",
       "\xEF\xBB\xBF" "ab   \xD0\x81\xD0\xB6", L""},
      {"UTF-8 with a character outside 1251", "ab\r\n\xD0\xAF \xE6\xBC\xA2\r\n", true, "",
       "ab  \xD0\xAF \xE6\xBC\xA2  ", L"В строке 2 есть символ U+6F22, которого нет в кодировке Windows-1251", false},
      {"UTF-8 made invalid after 100 KiB", zhzh + "\xFF\r\n", true, "", zhzhRecords + "\xFF   ",
       L"В строке 20001 есть байты, которых не бывает в тексте UTF-8: FF", true},
  };
  const fs::path source = texts_ / L"Книга.txt";
  for (const Case& c : cases) {
    for (bool yes : {true, false}) {
      if (!c.asks && !yes) continue;  // no question: one run says it all
      SCOPED_TRACE(std::string(c.name) + (c.asks ? yes ? ", yes" : ", no" : ""));
      const fs::path target = texts_ / (c.fresh ? L"новая книга.txt" : L"Книга для плейера.txt");
      WriteBytes(source, c.text);
      if (!c.fresh) WriteBytes(target, "an earlier output");
      const std::set<std::wstring> before = Names(texts_);
      const RoadEnd end = Window().Convert({L"4", source.wstring(), target.wstring(), yes});
      ASSERT_TRUE(end.stuck.empty()) << end.stuck;
      EXPECT_EQ(end.question, c.asks ? Utf8Question(L"Книга.txt") : L"");
      EXPECT_EQ(end.replaced, !c.fresh);
      if (yes && !c.yesError.empty()) {
        EXPECT_EQ(end.message, c.yesError) << end.stuck << (end.converted ? "converted" : "");
        if (c.fresh) {
          EXPECT_FALSE(fs::exists(target));
        } else {
          EXPECT_EQ(ReadBytes(target), "an earlier output");
        }
      } else {
        EXPECT_TRUE(end.converted) << win::Utf8(end.message);
        EXPECT_TRUE(ReadBytes(target) == (yes && c.asks ? c.yes : c.no)) << ReadBytes(target).size();
      }
      std::set<std::wstring> after = Names(texts_);
      if (c.fresh) after.erase(target.filename().wstring());
      EXPECT_EQ(after, before) << "a file was left beside the output";
      fs::remove(target);
    }
  }
}

// Texts in the other encodings of Russian texts, each named in the question as editors name it:
// "Да" gives the records of the recoded text, "Нет" those of its bytes. The bytes are written
// here from each page's chart: "Привет" / "мир", or "ПРИВЕТ" / "МИР"; 1251: П р и в е т = CF F0 E8
// E2 E5 F2, м и р = EC E8 F0, capitals П Р И В Е Т = CF D0 C8 C2 C5 D2, М И Р = CC C8 D0.
TEST_F(WindowUtf8AndDrops, OtherEncodingsAreNamedAndRecodedOnYes) {
  const std::string small1251 = "\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xEC\xE8\xF0\r\n";
  const std::string capitals1251 = "\xCF\xD0\xC8\xC2\xC5\xD2\r\n\xCC\xC8\xD0\r\n";
  struct Case {
    const char* name;
    const wchar_t* encoding;
    std::string text;
    const std::string& twin;
  };
  const Case cases[] = {
      // KOI8-R: П р и в е т = F0 D2 C9 D7 C5 D4, м и р = CD C9 D2; its capitals 20 more.
      {"KOI8-R", L"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4\r\n\xCD\xC9\xD2\r\n", small1251},
      {"KOI8-R capitals", L"KOI8-R", "\xF0\xF2\xE9\xF7\xE5\xF4\r\n\xED\xE9\xF2\r\n", capitals1251},
      // CP866: А..Я 80..9F, а..п A0..AF, р..я E0..EF.
      {"CP866", L"CP866", "\x8F\xE0\xA8\xA2\xA5\xE2\r\n\xAC\xA8\xE0\r\n", small1251},
      {"CP866 capitals", L"CP866", "\x8F\x90\x88\x82\x85\x92\r\n\x8C\x88\x90\r\n", capitals1251},
      // UTF-16 as Notepad saves "Unicode": the mark FF FE, then each character's low byte first.
      {"UTF-16", L"UTF-16 (LE)",
       std::string("\xFF\xFE\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04\r\0\n\0\x3C\x04\x38\x04\x40\x04\r\0\n\0", 28),
       small1251},
      {"UTF-16 big end first, no mark", L"UTF-16 (BE)",
       std::string("\x04\x1F\x04\x20\x04\x18\x04\x12\x04\x15\x04\x22\0\r\0\n\x04\x1C\x04\x18\x04\x20\0\r\0\n", 26),
       capitals1251},
  };
  const fs::path source = texts_ / L"Книга.txt";
  for (const Case& c : cases)
    for (bool yes : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (yes ? ", yes" : ", no"));
      WriteBytes(source, c.text);
      const fs::path target = texts_ / L"Книга для плейера.txt";
      const RoadEnd end = Window().Convert({L"8", source.wstring(), target.wstring(), yes});
      ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
      EXPECT_EQ(end.question, RecodeQuestion(L"Книга.txt", c.encoding));
      EXPECT_TRUE(ReadBytes(target) == testsupport::ReferenceRecords(yes ? c.twin : c.text, 8))
          << "the output is not the records of the " << (yes ? "recoded" : "unchanged") << " text";
      fs::remove(target);
    }
}

// A text that claims UTF-16 by its mark but ends inside a character: "Да" stops with the line,
// and the earlier output stays as it was, with nothing beside it.
TEST_F(WindowUtf8AndDrops, AUtf16TextWithABadTailStopsNamingTheLine) {
  const fs::path source = texts_ / L"Книга.txt", target = texts_ / L"Книга для плейера.txt";
  WriteBytes(source, std::string("\xFF\xFE" "a\0\r\0\n\0b", 9));
  WriteBytes(target, "an earlier output");
  const std::set<std::wstring> before = Names(texts_);
  const RoadEnd end = Window().Convert({L"4", source.wstring(), target.wstring(), true});
  ASSERT_TRUE(end.stuck.empty()) << end.stuck;
  EXPECT_EQ(end.question, RecodeQuestion(L"Книга.txt", L"UTF-16 (LE)"));
  EXPECT_EQ(end.message, L"В строке 2 есть байты, которых не бывает в тексте UTF-16 (нечётное число байтов): 62");
  EXPECT_EQ(ReadBytes(target), "an earlier output");
  EXPECT_EQ(Names(texts_), before) << "a file was left beside the output";
}

// The question comes up over the window, captioned as the program's boxes are, while the status
// names the source: the user sees which text it is about.
TEST_F(WindowUtf8AndDrops, TheUtf8QuestionNamesTheSourceOverTheWindow) {
  const fs::path source = texts_ / L"Книга.txt";
  WriteBytes(source, "\xD0\x9C\xD0\xB8\xD1\x80\r\n");  // "Мир"
  Accept(OpenDialog(), source.wstring());
  HWND box = WaitMessageBox(Pid());
  ASSERT_TRUE(box) << "no question";
  EXPECT_EQ(MessageBoxText(box), Utf8Question(L"Книга.txt"));
  EXPECT_EQ(Text(box), kBoxCaption);
  EXPECT_EQ(Status(), std::wstring(kOpened) + L"Книга.txt");
  Answer(box, IDNO);
  PressButton(SaveDialog(), IDCANCEL);
  WaitIdle();
}

// Only the text's first 64 KiB are looked at; a character that this mark cuts in two must not
// make a UTF-8 text pass for Windows-1251. Each text: an ASCII line, then the same UTF-8 line
// over and over; its twin holds the same lines in Windows-1251 (Ж = C6, ж = E6, € = 88).
TEST_F(WindowUtf8AndDrops, AUtf8CharacterCutByTheLookedAtHeadStillBringsTheQuestion) {
  constexpr size_t kHead = 64 * 1024;
  struct Case {
    const char* name;
    std::string first, line8, line1251;
  };
  const Case cases[] = {
      {"Ж cut after its first byte", "a\r\n", "\xD0\x96\xD0\xB6\r\n", "\xC6\xE6\r\n"},
      {"€ cut after its first byte", "abc\r\n", "\xE2\x82\xAC\r\n", "\x88\r\n"},
      {"€ cut after its second byte", "ab\r\n", "\xE2\x82\xAC\r\n", "\x88\r\n"},
  };
  const fs::path source = texts_ / L"Книга.txt";
  for (const Case& c : cases) {
    for (bool yes : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (yes ? ", yes" : ", no"));
      std::string text = c.first, twin = c.first;
      while (text.size() < kHead + 16 * 1024) {
        text += c.line8;
        twin += c.line1251;
      }
      // The byte at the mark continues a character that began before it.
      ASSERT_EQ(static_cast<unsigned char>(text[kHead]) & 0xC0, 0x80) << "the mark falls between characters";
      WriteBytes(source, text);
      const fs::path target = texts_ / (L"Книга для плейера, " + win::Wide(c.name) + (yes ? L", да" : L", нет") + L".txt");
      const RoadEnd end = Window().Convert({L"4", source.wstring(), target.wstring(), yes});
      EXPECT_EQ(end.question, Utf8Question(L"Книга.txt")) << "the text was not taken for UTF-8";
      ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
      EXPECT_TRUE(ReadBytes(target) == testsupport::ReferenceRecords(yes ? twin : text, 4))
          << "the output is not the records of the " << (yes ? "recoded" : "unchanged") << " text";
    }
  }
}

// The shell lets files be dropped only on a window that says it takes them; the test's drops go
// straight to the window and would not notice the difference.
TEST_F(WindowUtf8AndDrops, TheWindowSaysItTakesDroppedFiles) {
  EXPECT_TRUE(GetWindowLongPtrW(main_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(WindowUtf8AndDrops, DroppedFilesTakeTheRoadOfTheOpenDialogOneAfterAnother) {
  SetText(lengthBox_, L"4");
  const fs::path first = texts_ / L"первый.txt", second = texts_ / L"второй.txt", third = texts_ / L"третий.txt",
                 folder = texts_ / L"папка.txt";
  WriteBytes(first, "ab\r\ncdefg\r\n");
  WriteBytes(second, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n");  // "Привет" in UTF-8
  WriteBytes(third, "xyz\r\n");
  fs::create_directory(folder);
  DropFiles(main_, {first.wstring(), folder.wstring(), second.wstring(), third.wstring()});

  HWND save = SaveDialog();
  ASSERT_TRUE(save);
  EXPECT_EQ(FileNameBox(save), L"первый_.txt");
  EXPECT_EQ(Status(), std::wstring(kOpened) + L"первый.txt");
  Accept(save);  // into the program's folder, as from the open dialog
  HWND question = WaitMessageBox(Pid());  // the folder is passed over
  ASSERT_TRUE(question);
  EXPECT_EQ(MessageBoxText(question), Utf8Question(L"второй.txt"));
  Answer(question, IDYES);
  save = SaveDialog();
  ASSERT_TRUE(save);
  EXPECT_EQ(FileNameBox(save), L"второй_.txt");
  Accept(save);
  save = SaveDialog();
  ASSERT_TRUE(save);
  EXPECT_EQ(FileNameBox(save), L"третий_.txt");
  PressButton(save, IDCANCEL);  // skips this one
  WaitIdle();
  Settle();
  EXPECT_EQ(ReadBytes(folder_ / L"первый_.txt"), "ab  cdefg   ");
  EXPECT_EQ(ReadBytes(folder_ / L"второй_.txt"), "\xCF\xF0\xE8\xE2\xE5\xF2  ");
  EXPECT_FALSE(fs::exists(folder_ / L"третий_.txt"));
  EXPECT_FALSE(fs::exists(folder_ / L"папка_.txt"));

  // The road of the button is the same road afterwards.
  Accept(OpenDialog(), first.wstring());
  EXPECT_EQ(FileNameBox(SaveDialog()), L"первый_.txt");
}

}  // namespace
}  // namespace window_test
