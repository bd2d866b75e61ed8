// The XML reader: what makes a document well formed, what it gives for one, whatever the pieces
// its source is read in, and the named references of XHTML held against Debian's entity files.
#include "books/XmlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "books/HtmlEntities.h"

namespace {

// A source that gives at most `piece` bytes a read.
class Pieces : public records::Source {
 public:
  Pieces(std::string bytes, size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  size_t Read(char* buffer, size_t size) override {
    const size_t n = std::min({size, piece_, bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, n, buffer);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t piece_;
  size_t at_ = 0;
};

// The events as one text: <name a=v> </name> and the text between, texts joined.
std::string Events(const std::string& document, size_t piece = 1 << 20, xml::Dialect dialect = xml::Dialect::kXml) {
  Pieces in(document, piece);
  xml::Reader reader(in, dialect);
  std::string out;
  for (auto e = reader.Next(); e != xml::Reader::Event::kDone; e = reader.Next()) {
    if (e == xml::Reader::Event::kStart) {
      out += "<" + reader.Name();
      for (const xml::Attribute& a : reader.Attributes()) out += " " + a.name + "=" + a.value;
      out += ">";
    } else if (e == xml::Reader::Event::kEnd) {
      out += "</" + reader.Name() + ">";
    } else {
      out += reader.Text();
    }
  }
  return out;
}

TEST(XmlReader, GivesElementsAttributesAndTextInDocumentOrder) {
  struct Case {
    std::string document, events;
  };
  const std::vector<Case> cases = {
      {"<a/>", "<a></a>"},
      {"<?xml version='1.0'?>\n<!-- c -- > --><!DOCTYPE a [ <!ENTITY x \"]>\"> ]>\n<a>t</a>\n<!--end-->\n", "<a>t</a>"},
      {"<a x='1' y = \"&lt;&#65;&#x42;\t\n\" l:z=\"'\">", ""},  // not closed: see below
      {"<r><b:c d='&amp;'>x &gt; y</b:c><![CDATA[<&>]]]></r>", "<r><b:c d=&>x > y</b:c><&>]</r>"},
      {"<r>a<?pi x?>b<!---->c</r>", "<r>abc</r>"},
      {"\xEF\xBB\xBF<r>\xD0\x96</r>", "<r>Ж</r>"},
  };
  for (const Case& c : cases) {
    if (c.events.empty()) continue;
    for (size_t piece : {1, 2, 3, 1 << 20}) EXPECT_EQ(Events(c.document, piece), c.events) << c.document;
  }
  EXPECT_EQ(Events("<a x='1' y = \"&lt;&#65;&#x42;\t\n\" l:z=\"'\"/>"), "<a x=1 y=<AB   l:z='></a>");
}

TEST(XmlReader, RefusesWhatIsNotWellFormedAtItsLine) {
  struct Case {
    const char* what;
    std::string document;
    uint64_t line;
  };
  const std::vector<Case> cases = {
      {"nothing", "", 1},
      {"only blanks", "  \n ", 2},
      {"cut inside a tag", "<a>\n<b", 2},
      {"cut inside text", "<a>\n\ntext", 3},
      {"cut inside a comment", "<a><!--\n", 2},
      {"cut inside CDATA", "<a><![CDATA[\nx", 2},
      {"a tag closed out of order", "<a>\n<b></a></b>", 2},
      {"an end tag with no start", "<a></a></b>", 1},
      {"a second root", "<a/>\n<b/>", 2},
      {"text after the root", "<a/>\nx", 2},
      {"text before the root", "x<a/>", 1},
      {"an attribute twice", "<a x='1' x='2'/>", 1},
      {"an attribute without quotes", "<a x=1/>", 1},
      {"no blank before an attribute", "<a x='1'y='2'/>", 1},
      {"< in an attribute", "<a x='<'/>", 1},
      {"an unknown entity", "<a>\n&nbsp;</a>", 2},
      {"an entity declared inside", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", 1},
      {"a bare ampersand", "<a>fish & chips</a>", 1},
      {"a reference to a character XML lacks", "<a>&#0;</a>", 1},
      {"a reference past Unicode", "<a>&#x110000;</a>", 1},
      {"a control character", "<a>\x01</a>", 1},
      {"bytes that are not UTF-8", "<a>\n\n\xC3\x28</a>", 3},
      {"an overlong form", "<a>\xC0\xAF</a>", 1},
      {"UTF-8 cut at the end", "<a></a>\xD0", 1},
      {"an unknown encoding", "<?xml version='1.0' encoding='ebcdic'?><a/>", 1},
      {"a tag name that is none", "<a><1/></a>", 1},
  };
  for (const Case& c : cases) {
    for (size_t piece : {1, 1 << 20}) {
      try {
        Events(c.document, piece);
        ADD_FAILURE() << c.what << ": accepted";
      } catch (const xml::SyntaxError& e) {
        EXPECT_EQ(e.Line(), c.line) << c.what << ": " << e.what();
        EXPECT_EQ(std::string(e.what()).rfind("строка " + std::to_string(c.line) + ": ", 0), 0u) << e.what();
      }
    }
  }
}

TEST(XmlReader, ReadsTheEncodingsABookMayBeIn) {
  struct Case {
    const char* what;
    std::string document;
    std::string text;  // UTF-8
  };
  auto utf16 = [](const std::string& ascii, bool le, bool mark) {
    std::string out = mark ? (le ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (char c : ascii) out += le ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  std::string pair = utf16("<?xml version='1.0'?><a>", true, true) + std::string("\x3D\xD8\x00\xDE", 4) + utf16("</a>", true, false);
  const std::vector<Case> cases = {
      {"1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\xC0\xFF\xA8\xB8\x96</a>", "АяЁё–"},
      {"KOI8-R", "<?xml version='1.0' encoding='koi8-r'?><a>\xE1\xC1\xB3\xA3</a>", "АаЁё"},
      {"Latin-1", "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>", "é"},
      {"UTF-16 LE with its mark", utf16("<a>x</a>", true, true), "x"},
      {"UTF-16 BE with its mark", utf16("<a>x</a>", false, true), "x"},
      {"UTF-16 BE without a mark", utf16("<?xml version='1.0'?><a>y</a>", false, false), "y"},
      {"UTF-16 with a surrogate pair", pair, "\xF0\x9F\x98\x80"},
      {"UTF-8 by default", "<a>\xE2\x80\x94</a>", "—"},
  };
  for (const Case& c : cases)
    for (size_t piece : {1, 3, 1 << 20}) EXPECT_EQ(Events(c.document, piece), "<a>" + c.text + "</a>") << c.what;
  // 0x98 is the one byte that 1251 has no character for.
  EXPECT_THROW(Events("<?xml version='1.0' encoding='windows-1251'?><a>\x98</a>"), xml::SyntaxError);
  EXPECT_THROW(Events(utf16("<a>", true, true) + std::string("\x00\xDC", 2) + utf16("</a>", true, false)), xml::SyntaxError);
}

// Events, with the content of every element named `skipped` passed over.
std::string Skimmed(const std::string& document, size_t piece) {
  Pieces in(document, piece);
  xml::Reader reader(in);
  std::string out;
  for (auto e = reader.Next(); e != xml::Reader::Event::kDone; e = reader.Next()) {
    if (e == xml::Reader::Event::kStart) {
      out += "<" + reader.Name() + ">";
      if (reader.Name() == "skipped") reader.SkipElement();
    } else if (e == xml::Reader::Event::kEnd) {
      out += "</" + reader.Name() + ">";
    } else {
      out += reader.Text();
    }
  }
  return out;
}

TEST(XmlReader, PassesOverAnElementByItsMarkupAlone) {
  const std::string document =
      "<r><skipped a='>'>x &unknown; <b><c/></b><!-- </skipped> --><![CDATA[</skipped>]]><?p </skipped>?></skipped>"
      "<skipped/>after\n<skipped><skipped></skipped></skipped></r>";
  for (size_t piece : {1, 2, 5, 1 << 20})
    EXPECT_EQ(Skimmed(document, piece), "<r><skipped></skipped><skipped></skipped>after\n<skipped></skipped></r>");
  // Its markup must still be well made; and what follows it is checked again.
  for (const std::string& bad : {std::string("<r><skipped><b></skipped></r>"), std::string("<r><skipped a=1></skipped></r>"),
                                 std::string("<r><skipped>\n\n"), std::string("<r><skipped>x</skipped>\xFF</r>")})
    for (size_t piece : {1, 1 << 20}) EXPECT_THROW(Skimmed(bad, piece), xml::SyntaxError) << bad;
  try {
    Skimmed("<r><skipped>\n\n<b></c></skipped></r>", 1);
  } catch (const xml::SyntaxError& e) {
    EXPECT_EQ(e.Line(), 3u);
  }
}

TEST(XmlReader, XhtmlKnowsHtmlsNamedReferences) {
  EXPECT_EQ(Events("<p>&nbsp;&mdash;&laquo;&raquo;&hellip;&copy;&euro;</p>", 1, xml::Dialect::kXhtml),
            "<p>\xC2\xA0—«»…©€</p>");
  EXPECT_THROW(Events("<p>&nbsp;</p>"), xml::SyntaxError);
  EXPECT_THROW(Events("<p>&nosuch;</p>", 1, xml::Dialect::kXhtml), xml::SyntaxError);
}

TEST(XmlReader, TheEntityTableIsHtml4sWhole) {
  // Debian's copy of HTML 4.01's entity files (package w3c-sgml-lib).
  const std::string dtd = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-html401-19991224/";
  const std::regex entity("<!ENTITY\\s+(\\w+)\\s+CDATA\\s+\"&#(\\d+);\"");
  size_t seen = 0;
  for (const char* file : {"HTMLlat1.ent", "HTMLspecial.ent", "HTMLsymbol.ent"}) {
    std::ifstream in(dtd + file);
    ASSERT_TRUE(in.is_open()) << dtd << file << ": scripts/setup installs w3c-sgml-lib";
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (std::sregex_iterator m(text.begin(), text.end(), entity), end; m != end; ++m, ++seen)
      EXPECT_EQ(xml::HtmlEntity((*m)[1].str()), static_cast<char32_t>(std::stoul((*m)[2].str()))) << (*m)[1];
  }
  EXPECT_EQ(seen, 252u);
  EXPECT_EQ(xml::HtmlEntity("Nbsp"), 0u);
  EXPECT_EQ(xml::HtmlEntity(""), 0u);
}

}  // namespace

namespace {

// A text's UTF-8 is checked a word at a time where it is ASCII and two-byte characters: random
// texts of valid characters of every length, with a fault somewhere or none, read in pieces that
// cut characters anywhere. Each part's verdict is known by construction: a valid text is given
// back as it is, and the first fault is refused at its line with its own words.
TEST(XmlReader, ChecksUtf8WhereverTheWordsOfATextFall) {
  const std::vector<std::string> valid = {
      "a", "Z", " ", "~", "\x7F", "\n", "\t", "\r", "words and more ", "\xD0\x96", "\xD1\x8F", "\xC2\xA0",
      "\xC2\x80", "\xDF\xBF", "\xE2\x80\x94", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80",
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"};
  struct Fault {
    std::string bytes;
    std::string message;
  };
  const std::string notUtf8 = "байты, которых нет в UTF-8";
  const std::vector<Fault> faults = {
      {"\x01", "управляющий символ в тексте"}, {"\x1F", "управляющий символ в тексте"},
      {"\xEF\xBF\xBE", "символ, которого не бывает в XML"},
      {"\x80", notUtf8}, {"\xBF", notUtf8}, {"\xFF", notUtf8}, {"\xC0\xAF", notUtf8}, {"\xC1\x81", notUtf8},
      {"\xD0" "a", notUtf8}, {"\xD1 ", notUtf8}, {"\xED\xA0\x80", notUtf8}, {"\xE2\x80", notUtf8},
      {"\xF5\x80\x80\x80", notUtf8}};
  std::mt19937 random(8);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) text += valid[random() % valid.size()];
    const bool faulty = random() % 2;
    const Fault& fault = faults[random() % faults.size()];
    size_t at = random() % (text.size() + 1);
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;  // between characters
    const uint64_t line = 1 + static_cast<uint64_t>(std::count(text.begin(), text.begin() + at, '\n'));
    if (faulty) text = text.substr(0, at) + fault.bytes + text.substr(at);
    const size_t piece = 1 + random() % 100;
    SCOPED_TRACE(testing::Message() << "round " << round << " piece " << piece);
    const std::string document = "<a>" + text + "</a>";
    if (!faulty) {
      EXPECT_EQ(Events(document, piece), document);
      continue;
    }
    try {
      Events(document, piece);
      ADD_FAILURE() << "no fault";
    } catch (const xml::SyntaxError& e) {
      EXPECT_EQ(e.Line(), line);
      EXPECT_EQ(std::string(e.what()), "строка " + std::to_string(line) + ": " + fault.message);
    }
  }
}

}  // namespace
