// Generated books, read by the product and by the reference reader written from the rules alone
// (books/tests/ReferenceBook): the same bytes, whatever the pieces the book is read in.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/Zip.h"
#include "archive/ZipEntries.h"
#include "books/Book.h"
#include "books/tests/ReferenceBook.h"

namespace {

// Draws one buffer size from 1 to 5000, then asks for a new random share of it at each call, down
// to a single byte. A tag, a reference or a multi-byte character can thus be cut between two
// reads, and the joined text must not show it.
std::string ReadAll(records::Source& in, std::mt19937& gen) {
  std::string out;
  std::vector<char> buffer(1 + gen() % 5000);
  // The size asked for is at least 1, so a return of 0 can stand for the end of the book. The text
  // grows by what came back, not by what was asked for.
  for (size_t n; (n = in.Read(buffer.data(), 1 + gen() % buffer.size())) > 0;) out.append(buffer.data(), n);
  return out;
}

// The input is declared first and so outlives the book made from it. Both end with the call, which
// lets the caller pass a temporary such as the result of zip::Pack.
std::string Product(const std::string& bytes, std::mt19937& gen) {
  zip::MemoryInput input(bytes);
  books::BookText book(input, books::Recognise(input));
  return ReadAll(book, gen);
}

// Writes books as markup source from one random stream: in one build a seed gives the same book
// again. Adding or removing a Pick call shifts the draws after it, so a seed noted earlier then
// stands for another book.
class Generator {
 public:
  explicit Generator(uint32_t seed) : gen_(seed) {}
  // Hands out the generator itself, not a copy, so the reads go on drawing where the book stopped
  // and follow from the seed too.
  std::mt19937& Random() { return gen_; }

  // Gives 0 to n - 1; n is the divisor and must be above zero. Used as a condition, Pick(4) holds
  // three times in four.
  int Pick(int n) { return static_cast<int>(gen_() % static_cast<uint32_t>(n)); }

  std::string Blank() {
    // The single blank is listed three times to be drawn more often. The number given to Pick must
    // match the length of the list.
    static const char* kBlanks[] = {" ", " ", " ", "  ", "\t", "\n", "\r\n", " \n\t "};
    return kBlanks[Pick(8)];
  }
  std::string Word() {
    // The pieces are XML source, already escaped, so they fit element content but not attribute
    // values. The reference to 1046 must be read as the bytes D0 96, the CDATA piece as its inner
    // text, and a piece that is just a soft hyphen as nothing.
    static const char* kWords[] = {"мир", "Война", "и", "x", "«кавычки»", "—", "&amp;", "&lt;b&gt;", "&#1046;",
                                   "&#x44F;", "пере\xC2\xADнос", "\xC2\xAD", "<![CDATA[<c>]]>", "слово,", "1799"};
    return kWords[Pick(15)];
  }
  // Words and blanks, maybe none, maybe only blanks.
  std::string Words() {
    std::string out;
    if (Pick(3) == 0) out += Blank();
    // Zero to four words. One time in four no blank follows, so plain text, a reference and a
    // CDATA section can run together into one word.
    for (int n = Pick(5); n > 0; --n) out += Word() + (Pick(4) ? Blank() : "");
    if (Pick(3) == 0) out += Blank();
    return out;
  }

  // ---- FB2 ----
  std::string Fb2Inline(int depth) {
    std::string out = Words();
    for (int n = Pick(4); n > 0; --n) {
      // From depth 3 on nothing is drawn and words alone are written, which bounds the nesting.
      // Callers that start at depth 1 get one level less.
      switch (depth > 2 ? 0 : Pick(9)) {
        case 0: out += Words(); break;
        case 1: out += "<strong>" + Fb2Inline(depth + 1) + "</strong>"; break;
        case 2: out += "<emphasis>" + Fb2Inline(depth + 1) + "</emphasis>"; break;
        case 3: {
          // Numbers 4 and 5 name notes that no book has, so the link's own text, such as [5], has
          // to stay. For 0 to 3 the note's text takes its place, provided the notes body was
          // written.
          const int k = Pick(6);  // notes 0 to 3 exist
          out += "<a l:href=\"#n" + std::to_string(k) + "\" type=\"note\">[" + std::to_string(k) + "]</a>";
          break;
        }
        // The target may be a real note, but the link lacks the note type, so its own text stays.
        case 4: out += "<a l:href=\"#n1\">" + Words() + "</a>"; break;
        case 5: out += "<sup>" + Words() + "</sup><sub>" + Words() + "</sub>"; break;
        case 6: out += "<image l:href=\"#cover\"/>"; break;
        // Comments c0 and c1 are written for half of the books; c2 has no section in any of them.
        case 7: out += "<a l:href=\"#c" + std::to_string(Pick(3)) + "\" type=\"note\">*</a>"; break;
        default: out += "<style name=\"s\">" + Words() + "</style><code>" + Words() + "</code>"; break;
      }
      out += Words();
    }
    return out;
  }
  std::string Fb2Paragraph() {
    static const char* kTags[] = {"p", "p", "p", "v", "subtitle", "text-author", "date"};
    const std::string tag = kTags[Pick(7)];
    // The line end is text between blocks and must not become a row.
    return "<" + tag + ">" + Fb2Inline(0) + "</" + tag + ">" + (Pick(2) ? "\n" : "");
  }
  std::string Fb2Title() {
    std::string out = "<title>";
    // An empty line inside a title puts blank rows side by side with the one before or after the
    // title, and they have to become one.
    for (int n = 1 + Pick(3); n > 0; --n) out += Pick(4) ? "<p>" + Fb2Inline(1) + "</p>" : "<empty-line/>";
    return out + "</title>";
  }
  std::string Fb2Blocks(int depth) {
    std::string out;
    for (int n = 1 + Pick(5); n > 0; --n) {
      // At depth 4 plain paragraphs are the sole choice, so the recursion ends.
      switch (depth > 3 ? 0 : Pick(12)) {
        case 0: case 1: case 2: out += Fb2Paragraph(); break;
        case 3: out += "<section>" + (Pick(2) ? Fb2Title() : "") + Fb2Blocks(depth + 1) + "</section>"; break;
        case 4: out += Fb2Title(); break;
        case 5: out += "<empty-line/>"; break;
        case 6: out += "<epigraph>" + Fb2Blocks(depth + 1) + "</epigraph>"; break;
        case 7: out += "<cite>" + Fb2Blocks(depth + 1) + "</cite>"; break;
        case 8: {
          out += "<poem>" + (Pick(2) ? Fb2Title() : "");
          for (int s = 1 + Pick(3); s > 0; --s) {
            out += "<stanza>";
            for (int v = 1 + Pick(4); v > 0; --v) out += "<v>" + Fb2Inline(1) + "</v>";
            out += "</stanza>";
          }
          out += Pick(2) ? "<text-author>" + Words() + "</text-author>" : "";
          out += "</poem>";
          break;
        }
        case 9: {
          out += "<table>";
          // Up to two rows of up to three cells. A row without cells gives no line, while a row of
          // two empty cells still shows the bar between them.
          for (int r = Pick(3); r > 0; --r) {
            out += "<tr>";
            for (int c = Pick(4); c > 0; --c) {
              const std::string cell = Pick(2) ? "td" : "th";
              out += "<" + cell + ">" + Fb2Inline(1) + "</" + cell + ">";
            }
            out += "</tr>";
          }
          out += "</table>";
          break;
        }
        case 10: out += "<image l:href=\"#cover\"/>"; break;
        default: out += "<annotation>" + Fb2Blocks(depth + 1) + "</annotation>"; break;
      }
    }
    return out;
  }
  // The parts may be absent or hold just blanks, so the name may have to come from the nickname,
  // or the author may have none and drop out of the list.
  std::string Fb2Author() {
    std::string out = "<author>";
    if (Pick(2)) out += "<first-name>" + Words() + "</first-name>";
    if (Pick(3) == 0) out += "<middle-name>" + Words() + "</middle-name>";
    if (Pick(2)) out += "<last-name>" + Words() + "</last-name>";
    if (Pick(3) == 0) out += "<nickname>" + Words() + "</nickname>";
    return out + "</author>";
  }
  // Ids run from 0 to count - 1 after the prefix: n0 to n3 for a count of 4. A note may have no
  // paragraph, and its call then shows as an empty pair of brackets.
  std::string Fb2Notes(const std::string& name, const std::string& prefix, int count) {
    std::string out = "<body name=\"" + name + "\">" + (Pick(2) ? Fb2Title() : "");
    for (int k = 0; k < count; ++k) {
      out += "<section id=\"" + prefix + std::to_string(k) + "\">" + (Pick(2) ? Fb2Title() : "");
      for (int n = Pick(3); n > 0; --n) out += Pick(5) ? "<p>" + Fb2Inline(1) + "</p>" : "<empty-line/>";
      out += "</section>";
    }
    return out + "</body>";
  }
  std::string Fb2() {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
                      "xmlns:l=\"http://www.w3.org/1999/xlink\">";
    // One book in four has no description, and so no author and title rows at its top.
    if (Pick(4)) {
      out += "<description><title-info><genre>prose</genre>";
      for (int n = Pick(4); n > 0; --n) out += Fb2Author();
      if (Pick(4)) out += "<book-title>" + Words() + "</book-title>";
      // This author stands outside title-info and must not be shown.
      out += "</title-info><document-info>" + Fb2Author() + "</document-info></description>";
    }
    for (int n = 1 + Pick(2); n > 0; --n) out += "<body>" + (Pick(2) ? Fb2Title() : "") + Fb2Blocks(0) + "</body>";
    // The notes come after the text that calls them, so their texts must be known before the first
    // body can be shown.
    if (Pick(4)) out += Fb2Notes("notes", "n", 4);
    if (Pick(2)) out += Fb2Notes("comments", "c", 2);
    out += "<binary id=\"cover\" content-type=\"image/png\">iVBORw0KGgo=</binary></FictionBook>\n";
    return out;
  }

  // ---- EPUB ----
  std::string XhtmlInline(int depth, const std::vector<std::string>& targets) {
    std::string out = Words();
    for (int n = Pick(4); n > 0; --n) {
      switch (depth > 2 ? 0 : Pick(8)) {
        case 0: out += Words(); break;
        case 1: out += "<em>" + XhtmlInline(depth + 1, targets) + "</em>"; break;
        case 2: out += "<span class=\"s\">" + XhtmlInline(depth + 1, targets) + "</span>"; break;
        // The list of targets must not be empty, because its size is the divisor in Pick.
        case 3: out += "<a epub:type=\"noteref\" href=\"" + targets[Pick(static_cast<int>(targets.size()))] + "\">" + Words() + "</a>"; break;
        case 4: out += "<br/>"; break;
        // XML itself does not define these names. The reference parser keeps a table of them and
        // throws on a name it lacks, so a new one here needs an entry there.
        case 5: out += "&nbsp;&mdash;&laquo;x&raquo;&hellip;"; break;
        case 6: out += "<img src=\"p.png\" alt=\"картинка\"/>"; break;
        default: out += "<a href=\"#x\">" + Words() + "</a>"; break;
      }
      out += Words();
    }
    return out;
  }
  // The notes counter is shared through the recursion, so ids do not repeat within a document:
  // with self d0n they run d0n0, d0n1 and on, nested blocks included. Calls aim at numbers 0 to 3
  // and hit or miss by how many asides were drawn.
  std::string XhtmlBlocks(int depth, const std::vector<std::string>& targets, int& notes, const std::string& self) {
    std::string out;
    for (int n = 1 + Pick(5); n > 0; --n) {
      switch (depth > 3 ? 0 : Pick(13)) {
        case 0: case 1: out += "<p>" + XhtmlInline(0, targets) + "</p>"; break;
        case 2: out += "<div>" + XhtmlInline(0, targets) + XhtmlBlocks(depth + 1, targets, notes, self) + XhtmlInline(0, targets) + "</div>"; break;
        case 3: {
          const std::string h = "h" + std::to_string(1 + Pick(3));
          out += "<" + h + ">" + XhtmlInline(1, targets) + "</" + h + ">";
          break;
        }
        case 4: {
          out += "<ul>";
          for (int i = Pick(4); i > 0; --i) out += "<li>" + XhtmlInline(1, targets) + "</li>";
          out += "</ul>";
          break;
        }
        case 5: out += "<blockquote>" + XhtmlBlocks(depth + 1, targets, notes, self) + "</blockquote>"; break;
        // Line ends inside pre part the paragraphs, but the empty line between them gives no row.
        case 6: out += "<pre>" + Words() + "\n" + Words() + "\n\n" + Words() + "</pre>"; break;
        case 7: {
          out += "<table>";
          for (int r = Pick(3); r > 0; --r) {
            out += "<tr>";
            // A cell holds inline text, two paragraphs or a nested table, and the outer row must
            // still be one line. A first cell with a, a table of x and y, then b reads as: a | x |
            // y b.
            for (int c = Pick(4); c > 0; --c)
              out += "<td>" +
                     (Pick(3) == 0 ? XhtmlInline(1, targets)
                      : Pick(2)    ? "<p>" + Words() + "</p><p>" + Words() + "</p>"
                                   : Words() + "<table><tr><td>" + Words() + "</td><td>" + Words() + "</td></tr></table>" + Words()) +
                     "</td>";
            out += "</tr>";
          }
          out += "</table>";
          break;
        }
        // Not shown where it stands. A call shows its text without the h3 and with the br as a
        // blank. Links inside it aim at #zz, an id that no aside gets.
        case 8: out += "<aside epub:type=\"footnote\" id=\"" + self + std::to_string(notes++) + "\"><h3>" + Words() +
                       "</h3><p>" + XhtmlInline(1, {"#zz"}) + "</p><p>" + Words() + "<br/>" + Words() + "</p></aside>"; break;
        case 9: out += "<script>var a = 1 &lt; 2;</script><nav><p>" + Words() + "</p></nav>"; break;
        case 10: out += "<section>" + XhtmlBlocks(depth + 1, targets, notes, self) + "</section>"; break;
        // Bare text among the blocks: the breaks of its neighbours alone mark where its paragraph
        // starts and ends.
        case 11: out += XhtmlInline(0, targets); break;
        // Without a note type an aside is an ordinary block, shown in place.
        default: out += "<aside><p>" + Words() + "</p></aside><hr/>"; break;
      }
    }
    return out;
  }
  static std::string Xhtml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
           "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>t</title><style>p { }</style></head><body>" +
           body + "</body></html>";
  }

 private:
  std::mt19937 gen_;
};

TEST(GeneratedBooks, Fb2ReadsAsTheReferenceReadsIt) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    Generator g(seed);
    const std::string book = g.Fb2();
    const std::string expected = reference::Fb2Lines(book);
    // The book is finished before the reads start drawing, so their sizes cannot alter it. The
    // assertion ends the test at the first seed that differs and prints that book.
    ASSERT_EQ(Product(book, g.Random()), expected) << "seed " << seed << "\n" << book;
    // The same book zipped, beside another file.
    ASSERT_EQ(Product(zip::Pack({{"cover.jpg", "jpeg"}, {"книга.fb2", book}}), g.Random()), expected) << "seed " << seed;
  }
}

TEST(GeneratedBooks, EpubReadsAsTheReferenceReadsIt) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Generator g(seed);
    reference::EpubBook ref;
    const int documents = 1 + g.Pick(3);
    std::vector<std::string> names, targets = {"#none"};
    for (int d = 0; d < documents; ++d) {
      names.push_back("Text/ch" + std::to_string(d) + ".xhtml");
      // Links by file name, relative to the Text folder that the documents share.
      for (int k = 0; k < 4; ++k) targets.push_back("ch" + std::to_string(d) + ".xhtml#d" + std::to_string(d) + "n" + std::to_string(k));
    }
    names.push_back("Text/notes.xhtml");
    for (int k = 0; k < 3; ++k) targets.push_back("notes.xhtml#e" + std::to_string(k));
    // A fragment alone points into the document that holds the link: #d0n0 can be found from ch0
    // but not from ch1.
    for (int d = 0; d < documents; ++d) targets.push_back("#d" + std::to_string(d) + "n0");
    std::vector<zip::File> files = {{"mimetype", "application/epub+zip"},
                                    {"META-INF/container.xml",
                                     "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                                     "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>"}};
    std::string manifest, spine;
    const bool notesInSpine = g.Pick(2);
    for (size_t d = 0; d < names.size(); ++d) {
      std::string body;
      if (names[d] == "Text/notes.xhtml") {
        // This document has nothing but note asides, so it adds no lines in or out of the spine,
        // while the chapters can still call e0 to e2.
        for (int k = 0; k < 3; ++k)
          body += "<aside epub:type=\"endnote\" id=\"e" + std::to_string(k) + "\"><p>" + g.Words() + "</p></aside>";
      } else {
        int notes = 0;
        body = g.XhtmlBlocks(0, targets, notes, "d" + std::to_string(d) + "n");
      }
      const std::string document = Generator::Xhtml(body);
      // The key must equal the manifest's href joined to the folder of content.opf; calls between
      // documents are looked up by that path.
      ref.documents["OEBPS/" + names[d]] = document;
      files.push_back({"OEBPS/" + names[d], document});
      manifest += "<item id=\"i" + std::to_string(d) + "\" href=\"" + names[d] + "\" media-type=\"application/xhtml+xml\"/>";
      const bool notesDocument = names[d] == "Text/notes.xhtml";
      if (!notesDocument || notesInSpine) {
        spine += "<itemref idref=\"i" + std::to_string(d) + "\"/>";
        ref.spine.push_back("OEBPS/" + names[d]);
      } else {
        spine += "<itemref idref=\"i" + std::to_string(d) + "\" linear=\"no\"/>";
      }
    }
    std::string metadata = "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
    // Counts down, so two creators must be shown as 2 and then 1.
    for (int c = g.Pick(3); c > 0; --c) {
      const std::string who = "Автор " + std::to_string(c);
      metadata += "<dc:creator>" + who + "</dc:creator>";
      ref.creators.push_back(who);
    }
    // The first title counts, with its blanks collapsed. The expected form is written here by
    // hand, since the reference does not read content.opf.
    if (g.Pick(3)) {
      metadata += "<dc:title> Заглавие  " + std::to_string(seed) + "</dc:title><dc:title>второе</dc:title>";
      ref.title = "Заглавие " + std::to_string(seed);
    }
    metadata += "</metadata>";
    files.push_back({"OEBPS/content.opf", "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">" +
                                              metadata + "<manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>"});
    const std::string expected = reference::EpubLines(ref);
    ASSERT_EQ(Product(zip::Pack(files), g.Random()), expected) << "seed " << seed << "\n" << ref.documents.begin()->second;
  }
}

}  // namespace
