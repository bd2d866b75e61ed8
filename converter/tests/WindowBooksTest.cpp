// Books in the window: recognised by their content whether chosen, dropped or handed over, read
// with no question about their encoding, the output proposed without the book's endings, and
// damaged books refused naming them, the old output kept. The records are worked out by hand
// (1251: М CC, ы FB).
#include "converter/tests/WindowFixture.h"

#include "archive/Zip.h"
#include "tests/support/FileBytes.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace window_test {
namespace {

using namespace uidriver;
using WindowBooks = WindowFixture;

std::string Fb2(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook><description><title-info>"
         "<book-title>Мы</book-title></title-info></description><body>" + body + "</body></FictionBook>";
}

TEST_F(WindowBooks, ADroppedZippedBookWithACyrillicNameIsReadAsABook) {
  SetText(lengthBox_, L"4");
  const fs::path source = texts_ / L"Война и мир.fb2.zip";
  WriteBytes(source, zip::Pack({{"Война и мир.fb2", Fb2("<p>caf\xC3\xA9</p>")}}));
  DropFiles(main_, {source.wstring()});
  HWND save = SaveDialog();
  ASSERT_TRUE(save);
  EXPECT_EQ(FileNameBox(save), L"Война и мир_.txt");
  Accept(save);
  // No question about the encoding: the first is about é, which 1251 lacks.
  HWND question = WaitMessageBox(Pid());
  ASSERT_TRUE(question);
  EXPECT_NE(MessageBoxText(question).find(L"U+00E9"), std::wstring::npos) << win::Utf8(MessageBoxText(question));
  Answer(question, IDYES);
  WaitConverted();
  Settle();
  // The title, a blank row, the paragraph with é replaced.
  EXPECT_EQ(ReadBytes(folder_ / L"Война и мир_.txt"), "\xCC\xFB      cafe");
}

// Explorer's "Open with": an EPUB handed over on the command line, N = 26 (the first start's).
TEST_F(WindowBooks, AnEpubHandedOverOnTheCommandLineIsReadAsABook) {
  const fs::path source = texts_ / L"Сказки.epub";
  WriteBytes(source,
             zip::Pack({{"mimetype", "application/epub+zip"},
                        {"META-INF/container.xml",
                         "<container><rootfiles><rootfile full-path=\"c.opf\"/></rootfiles></container>"},
                        {"c.opf", "<package><manifest><item id=\"t\" href=\"t.xhtml\" media-type=\"application/xhtml+xml\"/>"
                                  "</manifest><spine><itemref idref=\"t\"/></spine></package>"},
                        {"t.xhtml", "<html><body><p>\xD0\x9C\xD1\x8B&nbsp;</p></body></html>"}}));
  Restart(QuoteArgument(source.wstring()));
  HWND save = SaveDialog();
  ASSERT_TRUE(save);
  EXPECT_EQ(FileNameBox(save), L"Сказки_.txt");
  Accept(save);
  WaitConverted();
  Settle();
  // "Мы" and the no-break space (A0), which is no blank to collapse: 3 bytes and 23 spaces.
  EXPECT_EQ(ReadBytes(folder_ / L"Сказки_.txt"), "\xCC\xFB\xA0" + std::string(23, ' '));
}

TEST_F(WindowBooks, DamagedBooksAreRefusedAndTheOldOutputStays) {
  struct Case {
    const wchar_t* name;
    std::string bytes;
    const wchar_t* says;
  };
  const std::string good = Fb2("<p>x</p>\n<p>y</p>");
  const std::string zipped = zip::Pack({{"b.fb2", good + std::string(3000, ' ')}});
  const Case cases[] = {
      {L"Недокачанная.fb2", good.substr(0, good.size() - 15), L"строка 3"},
      {L"Оборванная.fb2.zip", zipped.substr(0, zipped.size() / 2), L"архив"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win::Utf8(c.name));
    const fs::path source = texts_ / c.name;
    const fs::path target = texts_ / L"старый.txt";
    WriteBytes(source, c.bytes);
    WriteBytes(target, "an earlier output");
    const RoadEnd end = Window().Convert({L"4", source.wstring(), target.wstring(), false});
    EXPECT_EQ(end.message.rfind(L"Книга «" + std::wstring(c.name) + L"» не прочитана: ", 0), 0u)
        << win::Utf8(end.message) << end.stuck;
    EXPECT_NE(end.message.find(c.says), std::wstring::npos) << win::Utf8(end.message);
    EXPECT_FALSE(end.converted);
    EXPECT_EQ(ReadBytes(target), "an earlier output");
    EXPECT_EQ(Names(texts_), (std::set<std::wstring>{c.name, L"старый.txt"}));
    fs::remove(source);
  }
}

TEST_F(WindowBooks, TheOpenDialogOffersTextsAndBooksFirst) {
  HWND open = OpenDialog();
  ASSERT_TRUE(open);
  HWND types = FindChildById(open, 0x470);  // the dialog's list of file types
  ASSERT_TRUE(types);
  ASSERT_EQ(SendMessageW(types, CB_GETCOUNT, 0, 0), 3);
  wchar_t first[128] = {};
  SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
  EXPECT_EQ(std::wstring(first), L"Тексты и книги");
  EXPECT_EQ(SendMessageW(types, CB_GETCURSEL, 0, 0), 0);
  PressButton(open, IDCANCEL);
  WaitIdle();
}

}  // namespace
}  // namespace window_test
