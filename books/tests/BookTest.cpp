// Books made by hand, each case's paragraphs worked out by hand from the rules: the head, titles,
// epigraphs, sections in sections, verses, empty lines, tables, notes, pictures, prologs in other
// encodings, zipped books, EPUB 2 and 3, and books that must be refused.
#include "books/Book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/Zip.h"
#include "archive/ZipEntries.h"

namespace {

// A row of one space differs from an empty line: Lines turns it into a space and then CR LF, where
// an empty string would give a bare CR LF and match nothing the reader is expected to write.
const std::string kBlankRow = " ";

// The lines as the book reader must give them: each ended by CR LF, a blank row one space.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  // The last line gets its CR LF too, so an expectation also checks that the book's final
  // paragraph is ended, and an empty list stands for no output at all.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Seven bytes is an odd count, so cuts fall inside two-byte Cyrillic letters and between CR and
// LF. A source that loses its place between two calls then gives text that differs from the
// expected.
std::string ReadAll(records::Source& in) {
  std::string out;
  char buffer[7];  // small reads, so that every piece of the reader meets a cut
  // A Read of 0 is taken as the end. Appending by count rather than as a C string keeps the end of
  // a piece exact, since the buffer is never terminated.
  for (size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  return out;
}

// The input is built over a string the caller still holds; a temporary argument lives until the
// whole call is over, which is long enough because only the kind is returned.
books::Kind KindOf(const std::string& bytes) {
  zip::MemoryInput input(bytes);
  return books::Recognise(input);
}

std::string Text(const std::string& bytes) {
  zip::MemoryInput input(bytes);
  // The same input serves recognition and then reading, so the kind is not given by the test but
  // found from the bytes. The input is declared first and so outlives the book that reads from it.
  books::BookText book(input, books::Recognise(input));
  return ReadAll(book);
}

// The error a book is refused with, or "" when it is not.
std::string Refusal(const std::string& bytes, books::BookError::Reason* reason = nullptr) {
  // Only BookError is caught: another exception leaves this function and fails the test, so a
  // refusal of the wrong type cannot pass for a right one. The message is copied into the returned
  // string before the exception is destroyed.
  try {
    Text(bytes);
  } catch (const books::BookError& e) {
    // Written only on a refusal. A caller that checks the reason must therefore start it with a
    // value other than the one it expects, or a book that was read without fault would seem to
    // match.
    if (reason) *reason = e.WhatKind();
    return e.what();
  }
  return "";
}

const char kProlog[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
// The prefix l is bound to xlink here, so the bodies below can write l:href for pictures, links
// and notes without declaring it themselves.
const char kRoot[] =
    "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
    "xmlns:l=\"http://www.w3.org/1999/xlink\">";

// The std::string around kRoot is needed because two character arrays cannot be added. No line
// feed is put in, so the content begins on the root's own line, the second.
std::string Fb2(const std::string& inside) { return kProlog + std::string(kRoot) + inside + "</FictionBook>"; }

// Holds what the head must cope with: a full name, an author with a nickname alone, a title with a
// doubled space and a line break, and an author under document-info who must not show up in the
// head.
const char kDescription[] =
    "<description><title-info><genre>prose</genre>"
    "<author><first-name>Лев</first-name><middle-name>Николаевич</middle-name><last-name>Толстой</last-name></author>"
    "<author><nickname>Редактор</nickname></author>"
    "<book-title>Война  и\n мир</book-title><lang>ru</lang></title-info>"
    "<document-info><author><nickname>Составитель</nickname></author></document-info></description>";

struct Case {
  // Printed when the case fails, so it states the rule under test.
  const char* what;
  std::string body;  // inside <body>
  // Without their CR LF, which Lines adds; a blank row is written as kBlankRow.
  std::vector<std::string> lines;
};

TEST(Fb2, BodiesBecomeParagraphsByTheRules) {
  // Blank rows are expected only between paragraphs, and one at a time. In the nested sections,
  // the end of "Глава 1" and the start of "1.1" both call for a row and one is given; a title that
  // opens the book has none before it, and a closing empty-line or stanza leaves none at the end.
  const std::vector<Case> cases = {
      {"blanks collapse, ends trimmed, an empty paragraph is none",
       "<p>  Раз,\tдва\r\n три  </p><p> \n </p><p>четыре</p>", {"Раз, два три", "четыре"}},
      {"a title is a blank row, its paragraphs, a blank row; never first",
       "<title><p>Часть первая</p><p>I</p></title><p>Текст</p>", {"Часть первая", "I", kBlankRow, "Текст"}},
      {"sections in sections, each title between blank rows, never two in a row",
       "<section><title><p>Глава 1</p></title><section><title><p>1.1</p></title><p>а</p></section>"
       "<section><p>б</p></section></section>",
       {"Глава 1", kBlankRow, "1.1", kBlankRow, "а", "б"}},
      {"an epigraph and its author are paragraphs",
       "<section><epigraph><p>Мне отмщение</p><text-author>Библия</text-author></epigraph><p>Все</p></section>",
       {"Мне отмщение", "Библия", "Все"}},
      {"verses: a stanza is its lines and a blank row, a poem its children; never last",
       "<poem><title><p>Стих</p></title><stanza><v>Строка 1</v><v>Строка 2</v></stanza>"
       "<stanza><v>Строка 3</v></stanza><text-author>Поэт</text-author><date>1830</date></poem>",
       {"Стих", kBlankRow, "Строка 1", "Строка 2", kBlankRow, "Строка 3", kBlankRow, "Поэт", "1830"}},
      {"empty-line is a blank row, inside a title too, and never doubles",
       "<p>а</p><empty-line/><empty-line/><p>б</p><title><p>в</p><empty-line/><p>г</p></title><p>д</p><empty-line/>",
       {"а", kBlankRow, "б", kBlankRow, "в", kBlankRow, "г", kBlankRow, "д"}},
      {"a table row is its cells joined by \" | \"",
       "<table><tr><th>Имя</th><th>Год</th></tr><tr><td> Пушкин </td><td>1799</td></tr></table>",
       {"Имя | Год", "Пушкин | 1799"}},
      {"inline elements give their text; a picture gives nothing",
       "<image l:href=\"#cover\"/><p>Это <strong>важно</strong>, <emphasis>очень</emphasis> "
       "<style name=\"x\">x</style><sup>2</sup><sub>3</sub><code>c</code><strikethrough>s</strikethrough>"
       "<a l:href=\"http://x\">ссылка</a></p>",
       {"Это важно, очень x23csссылка"}},
      {"a subtitle is a paragraph; a section's annotation and a cite their children",
       "<section><annotation><p>Кратко</p></annotation><subtitle>* * *</subtitle><cite><p>Цитата</p></cite></section>",
       {"Кратко", "* * *", "Цитата"}},
      {"references, CDATA and soft hyphens",
       "<p>&lt;a&gt; &amp; &#1046;&#x416; <![CDATA[<b>]]> пере\xC2\xADнос</p>", {"<a> & ЖЖ <b> перенос"}},
  };
  for (const Case& c : cases) {
    // No description is given, so there is no head and the output starts with the body's first
    // paragraph.
    EXPECT_EQ(Text(Fb2("<body>" + c.body + "</body>")), Lines(c.lines)) << c.what;
  }
}

TEST(Fb2, TheHeadComesFromTitleInfoOnly) {
  const std::string book = Fb2(std::string(kDescription) + "<body><p>Текст</p></body>");
  // Names are joined by spaces and authors by a comma and a space; the nickname stands in where
  // there is no name. "Составитель" is absent, and a blank row parts the head from the text.
  EXPECT_EQ(Text(book), Lines({"Лев Николаевич Толстой, Редактор", "Война и мир", kBlankRow, "Текст"}));
  // No authors: the title alone; an author with first and last names only.
  EXPECT_EQ(Text(Fb2("<description><title-info><book-title>Т</book-title></title-info></description>"
                     "<body><p>x</p></body>")),
            Lines({"Т", kBlankRow, "x"}));
  // The last name comes first in the document, yet the output is "Николай Гоголь": the order is
  // set by the reader, not by the file. With no body after it, the title is not followed by a
  // blank row.
  EXPECT_EQ(Text(Fb2("<description><title-info><author><last-name>Гоголь</last-name><first-name>Николай</first-name>"
                     "</author><book-title>Нос</book-title></title-info></description>")),
            Lines({"Николай Гоголь", "Нос"}));
}

TEST(Fb2, NotesGoWhereTheyAreCalled) {
  // The notes stand after the body that calls them, so a call can be answered only from a later
  // part of the document. The cases are a note called twice, a call to an id that does not exist,
  // and a plain link to a real note without the note type.
  const std::string book = Fb2(
      "<body><p>Раз<a l:href=\"#n1\" type=\"note\">[1]</a> и два<a l:href=\"#n1\" type=\"note\">[1]</a>; "
      "нет<a l:href=\"#n9\" type=\"note\">[9]</a>; ссылка<a l:href=\"#n1\">*</a></p></body>"
      "<body name=\"notes\"><title><p>Примечания</p></title>"
      "<section id=\"n1\"><title><p>1</p></title><p>Первое</p><p>  примечание <emphasis>здесь</emphasis></p></section>"
      "</body>"
      "<body name=\"comments\"><section id=\"c1\"><p>Комментарий</p></section></body>"
      "<binary id=\"cover\" content-type=\"image/jpeg\">/9j/4AAQSkZJRgABAQ==</binary>");
  // A found note replaces the link's own "[1]"; its title "1" is dropped and its two paragraphs
  // are joined by a space. The missing n9 keeps the link's text, as does the plain link. The
  // bodies of notes and comments and the picture's data add no paragraphs of their own.
  EXPECT_EQ(Text(book), Lines({"Раз[Первое примечание здесь] и два[Первое примечание здесь]; нет[9]; ссылка*"}));
}

TEST(Fb2, PrologsOfOtherEncodings) {
  // "Привет" in windows-1251 and in KOI8-R, worked out from the code pages' charts.
  const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
  // The two code pages share byte values with different letters: F0 is "П" here but "р" in
  // windows-1251, so a mix-up of the two cannot give the expected word.
  const std::string koi8 = "\xF0\xD2\xC9\xD7\xC5\xD4";
  // A sign of each: B9 is № in 1251, BF is © in KOI8-R.
  struct Prolog {
    // The word and sign are raw bytes in the named encoding; expected is the sign's UTF-8 form.
    std::string encoding, word, sign, expected;
  };
  for (const Prolog& p : {Prolog{"windows-1251", cp1251, "\xB9", "\xE2\x84\x96"},
                          Prolog{"KOI8-R", koi8, "\xBF", "\xC2\xA9"}}) {
    // Built without Fb2, whose prolog would declare utf-8 over bytes that are not.
    const std::string book = "<?xml version=\"1.0\" encoding=\"" + p.encoding + "\"?>" + kRoot + "<body><p>" +
                             p.word + " " + p.sign + "</p></body></FictionBook>";
    EXPECT_EQ(Text(book), Lines({"Привет " + p.expected})) << p.encoding;
  }
  // Blanks and a byte order mark before the prolog; UTF-16 with its mark.
  EXPECT_EQ(KindOf("\xEF\xBB\xBF \r\n" + Fb2("<body><p>a</p></body>")), books::Kind::kFb2);
  // FF FE is the little-endian mark. The prolog inside still says utf-8, so the mark has to win
  // over the declaration for the text to come out as "a".
  std::string utf16 = "\xFF\xFE";
  // Braces make a string of two characters, the letter and a zero byte; parentheses would mean
  // that many zero bytes. Widening byte by byte is right only for ASCII, which this book is.
  for (char c : Fb2("<body><p>a</p></body>")) utf16 += std::string{c, '\0'};
  EXPECT_EQ(KindOf(utf16), books::Kind::kFb2);
  EXPECT_EQ(Text(utf16), Lines({"a"}));
}

TEST(Fb2, RecognisedByContentAlone) {
  EXPECT_EQ(KindOf("Просто текст\r\n"), books::Kind::kText);
  // A prolog alone does not make a book: the root element decides.
  EXPECT_EQ(KindOf("<?xml version=\"1.0\"?><html/>"), books::Kind::kText);
  // The comment and the DOCTYPE are passed over, and the root counts by its name without the
  // prefix, here even with a namespace of "x".
  EXPECT_EQ(KindOf(std::string(kProlog) + "<!-- c --><!DOCTYPE x><fb:FictionBook xmlns:fb=\"x\"/>"), books::Kind::kFb2);
  EXPECT_EQ(KindOf(""), books::Kind::kText);
}

TEST(Fb2, AStreamsHeadIsDecidedAsSoonAsItCanBe) {
  struct Case {
    std::string head;
    // True when the head is the entire stream, so that nothing more can come.
    bool whole;
    books::Sniff sniff;
  };
  // Undecided is expected only while further bytes could change the answer. "P" may still become a
  // zip signature, but "PKx" cannot. "<FictionBook" may be the start of a longer name until a
  // blank or ">" ends it. Once the stream is whole, an unfinished prolog is settled as text.
  const std::vector<Case> cases = {
      {"ab\r\n", false, books::Sniff::kText},
      {"", false, books::Sniff::kUndecided},
      {"", true, books::Sniff::kText},
      {"P", false, books::Sniff::kUndecided},
      {"PK\x03\x04", false, books::Sniff::kBook},
      {"PKx", false, books::Sniff::kText},
      {"  \r\n<?x", false, books::Sniff::kUndecided},
      {"  \r\n<?x", true, books::Sniff::kText},
      {"<?xml version='1.0'?><!-- <FictionBook> -->", false, books::Sniff::kUndecided},
      {"<?xml version='1.0'?><!-- x --><FictionBook", false, books::Sniff::kUndecided},
      {"<?xml version='1.0'?><!-- x --><FictionBook ", false, books::Sniff::kBook},
      {"<?xml version='1.0'?><FictionBook>", true, books::Sniff::kBook},
      {"<?xml version='1.0'?><html>", false, books::Sniff::kText},
      {"<html><FictionBook>", false, books::Sniff::kText},
  };
  for (const Case& c : cases) EXPECT_EQ(books::SniffHead(c.head, c.whole), c.sniff) << c.head << " " << c.whole;
}

TEST(ZippedFb2, TheLargestFb2OfTheArchiveIsRead) {
  const std::string small = Fb2("<body><p>Маленькая</p></body>");
  const std::string large = Fb2("<body><p>Большая книга, длиннее первой</p></body>");
  // The largest book is neither the first entry nor the first .fb2, and its extension is in
  // capitals, so taking the first match or comparing case exactly would give the wrong text or
  // none.
  const std::string archive =
      zip::Pack({{"readme.txt", "не книга"}, {"a.fb2", small}, {"Война и мир.FB2", large}});
  EXPECT_EQ(KindOf(archive), books::Kind::kZippedFb2);
  EXPECT_EQ(Text(archive), Lines({"Большая книга, длиннее первой"}));
}

// Points to OEBPS/content.opf, so the packages built here must store their OPF under that name.
const char kContainerXml[] =
    "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";

// Two titles and two creators: the tests expect the first title only, but both creators. The
// manifest's paths are relative to the OPF's folder, so "t.xhtml" means OEBPS/t.xhtml in the
// archive.
std::string Opf(const std::string& manifest, const std::string& spine) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
         "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Сказки</dc:title>"
         "<dc:title>Второе имя</dc:title><dc:creator>А. С. Пушкин</dc:creator><dc:creator>В. А. Жуковский</dc:creator>"
         "</metadata><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>";
}

// The head carries a title and a style that must not reach the text. There is no line feed before
// the body, so lines in a document's faults count from 1 at the body's start.
std::string Xhtml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Не текст</title><style>p{}</style></head>"
         "<body>" + body + "</body></html>";
}

std::string Epub(std::vector<zip::File> files) {
  // The EPUB container format wants mimetype as the first entry, hence the insertion at the front.
  // The list is taken by value so that it can be changed here.
  files.insert(files.begin(), {{"mimetype", "application/epub+zip"}, {"META-INF/container.xml", kContainerXml}});
  return zip::Pack(files);
}

TEST(Epub, Epub2WithNamedEntities) {
  // The first href needs its %20 decoded and the second its ".." resolved before either matches an
  // entry's name. The bodies mix bare text with paragraphs in a div, and hold a script, a nav and
  // a picture with alt text, none of which may be given.
  const std::string book = Epub({
      {"OEBPS/content.opf",
       Opf("<item id=\"c1\" href=\"Text/ch%201.xhtml\" media-type=\"application/xhtml+xml\"/>"
           "<item id=\"c2\" href=\"Text/../Text/ch2.xhtml\" media-type=\"application/xhtml+xml\"/>",
           "<itemref idref=\"c1\"/><itemref idref=\"c2\"/>")},
      {"OEBPS/Text/ch 1.xhtml",
       Xhtml("<h1>Глава&nbsp;1</h1><p>&laquo;Тире&raquo; &mdash; и&hellip;</p>"
             "<div>до<p>внутри</p>после<br/>строка</div><script>var x;</script>"
             "<nav><p>оглавление</p></nav><p>a<img src=\"x.png\" alt=\"картинка\"/>b</p>")},
      {"OEBPS/Text/ch2.xhtml",
       Xhtml("<h2>Глава 2</h2><ul><li>один</li><li>два</li></ul><pre>  стих  один\n\nдва  </pre>"
             "<table><tr><td>a</td><td><p>b</p><p>c</p></td></tr></table><h3>Конец<br/>книги</h3>")},
  });
  EXPECT_EQ(KindOf(book), books::Kind::kEpub);
  // The no-break space is kept, not collapsed like a plain one. Its literal is split because "1"
  // would otherwise be read as another hex digit of the escape. In pre, line breaks end paragraphs
  // while doubled spaces still collapse; the two paragraphs of a cell are joined by a space,
  // giving "a | b c".
  EXPECT_EQ(Text(book), Lines({"А. С. Пушкин, В. А. Жуковский", "Сказки", kBlankRow,
                               "Глава\xC2\xA0" "1", kBlankRow, "«Тире» — и…", "до", "внутри", "после", "строка", "ab",
                               kBlankRow, "Глава 2", kBlankRow, "один", "два", "стих один", "два", "a | b c",
                               kBlankRow, "Конец", "книги"}));
}

TEST(Epub, Epub3FootnotesInlineAndALinearNoDocumentLeftOut) {
  // The notes lie in two places: in another document marked linear="no", reached by a path and a
  // fragment, and in an aside of the same document, reached by a fragment alone. The third call
  // leads nowhere.
  const std::string book = Epub({
      {"OEBPS/content.opf",
       Opf("<item id=\"t\" href=\"text.xhtml\" media-type=\"application/xhtml+xml\"/>"
           "<item id=\"n\" href=\"notes/notes.xhtml\" media-type=\"application/xhtml+xml\"/>",
           "<itemref idref=\"t\"/><itemref idref=\"n\" linear=\"no\"/>")},
      {"OEBPS/text.xhtml",
       Xhtml("<p>Слово<a epub:type=\"noteref\" href=\"notes/notes.xhtml#fn1\">1</a> и "
             "здесь<a epub:type=\"noteref\" href=\"#local\">2</a>, нет<a epub:type=\"noteref\" href=\"#none\">3</a>"
             ", дважды<a epub:type=\"noteref\" href=\"notes/notes.xhtml#fn1\">1</a></p>"
             "<aside epub:type=\"footnote\" id=\"local\"><p>Тут<br/>же</p></aside><p>Конец</p>")},
      {"OEBPS/notes/notes.xhtml",
       Xhtml("<section epub:type=\"endnotes\"><aside epub:type=\"endnote\" id=\"fn1\"><h2>1</h2>"
             "<p>Первая</p><p>сноска</p></aside></section>")},
  });
  // Neither the non-linear document nor the aside appears in the running text, only where called.
  // The br inside the local note becomes a space, the heading "1" is dropped, and the unresolved
  // call keeps its "3".
  EXPECT_EQ(Text(book), Lines({"А. С. Пушкин, В. А. Жуковский", "Сказки", kBlankRow,
                               "Слово[Первая сноска] и здесь[Тут же], нет3, дважды[Первая сноска]", "Конец"}));
}

TEST(Books, DamagedBooksAreRefusedNamingWhereTheyBroke) {
  const std::string good = Fb2("<body><p>Раз</p>\n<p>Два</p>\n</body>");
  struct Damage {
    const char* what;
    std::string book;
    std::string says;  // a piece of the message
  };
  std::string crc = zip::Pack({{"book.fb2", good}});
  // Flipping the lowest bit turns the "o" of "<body>" into "n". The length stays the same, so the
  // archive's offsets still hold. The search works only because the entry is stored uncompressed.
  crc[crc.find("<body>") + 2] ^= 1;  // stored: a byte of the book itself
  // The padding is blanks after the root, which a well-formed document may have, so the book
  // itself stays valid and only the harm done to the archive can make it fail.
  const std::string zipped = zip::Pack({{"book.fb2", good + std::string(5000, ' ')}});
  std::string deflated = zipped;
  // A zip entry's local header takes 30 bytes and the name "book.fb2" 8 more, so byte 60 lies
  // beyond both and the names stay readable for the message.
  deflated[60] ^= 0x55;
  // A fault inside an archive must name the entry, and in an EPUB document the line within that
  // entry as well. The archive cut in half has lost the central directory that a zip keeps at its
  // end, so the message can only speak of the archive.
  const std::vector<Damage> damages = {
      {"an unfinished download", good.substr(0, good.size() - 20), "строка 4"},
      {"a tag closed out of order", Fb2("<body><p>Раз\n<strong>два</p></strong></body>"), "строка 3"},
      {"an entity it does not know", Fb2("<body>\n\n<p>&nbsp;</p></body>"), "строка 4: неизвестная ссылка &nbsp;"},
      {"bytes that are not its encoding", Fb2("<body><p>\xFF</p></body>"), "строка 2"},
      {"an unknown encoding", "<?xml version=\"1.0\" encoding=\"EBCDIC\"?><FictionBook/>", "EBCDIC"},
      {"a zip entry whose stored bytes fail their CRC", crc, "«book.fb2»"},
      {"a zip entry whose deflated bytes are spoilt", deflated, "«book.fb2»"},
      {"a zip cut short", zipped.substr(0, zipped.size() / 2), "архив"},
      {"a zip with no book", zip::Pack({{"a.txt", "x"}}), "нет книги"},
      {"an EPUB whose spine names a missing document",
       Epub({{"OEBPS/content.opf", Opf("<item id=\"t\" href=\"t.xhtml\" media-type=\"application/xhtml+xml\"/>",
                                       "<itemref idref=\"t\"/>")}}),
       "OEBPS/t.xhtml"},
      {"an EPUB document that is not well formed",
       Epub({{"OEBPS/content.opf", Opf("<item id=\"t\" href=\"t.xhtml\" media-type=\"application/xhtml+xml\"/>",
                                       "<itemref idref=\"t\"/>")},
             {"OEBPS/t.xhtml", Xhtml("<p>a\n<p>b</p>")}}),
       "«OEBPS/t.xhtml», строка 2"},
  };
  for (const Damage& d : damages) {
    // Starts as the reason not expected, so a book read without a refusal fails this check as well
    // as the one on the message.
    books::BookError::Reason reason = books::BookError::Reason::kProtected;
    const std::string message = Refusal(d.book, &reason);
    EXPECT_NE(message.find(d.says), std::string::npos) << d.what << ": " << message;
    EXPECT_EQ(reason, books::BookError::Reason::kDamaged) << d.what;
  }
}

TEST(Epub, ProtectedContentIsRefusedButObfuscatedFontsAreNot) {
  // The two books made with this differ only in the URI, which is a path from the archive's root,
  // not from META-INF.
  auto book = [](const std::string& uri) {
    return Epub({{"META-INF/encryption.xml",
                  "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                  "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                  "<enc:CipherData><enc:CipherReference URI=\"" + uri + "\"/></enc:CipherData>"
                  "</enc:EncryptedData></encryption>"},
                 {"OEBPS/content.opf", Opf("<item id=\"t\" href=\"t.xhtml\" media-type=\"application/xhtml+xml\"/>",
                                           "<itemref idref=\"t\"/>")},
                 {"OEBPS/t.xhtml", Xhtml("<p>Текст</p>")},
                 {"OEBPS/font.otf", "font"}});
  };
  books::BookError::Reason reason = books::BookError::Reason::kDamaged;
  EXPECT_NE(Refusal(book("OEBPS/t.xhtml"), &reason).find("защищена"), std::string::npos);
  EXPECT_EQ(reason, books::BookError::Reason::kProtected);
  // An empty message also means that the text was read to its end, since Refusal reads the whole
  // book: an encrypted font takes nothing from the text.
  EXPECT_EQ(Refusal(book("OEBPS/font.otf")), "");
}

}  // namespace
