/*
 * Parses a document into a tree of nodes, collects the texts of its notes, then walks the tree and
 * appends paragraphs and blank rows to a list. Notes are gathered before the walk because a call
 * is replaced by the note's text and may stand ahead of it. FB2 and XHTML have walks of their own
 * but share the parser, the collapsing of blanks and the final step that makes lines. That step
 * drops empty paragraphs and surplus blank rows, so the walks may add them freely. The parser
 * relies on well-formed input.
 */
#include "books/tests/ReferenceBook.h"

#include <memory>
#include <stdexcept>

namespace reference {

namespace {

// An element or a run of text; the empty name tells them apart, and the walks test it before
// anything else. A node owns its children, so pointers into the tree hold as long as the root
// does.
struct Node {
  std::string name;  // empty for text
  std::map<std::string, std::string> attributes;
  std::string text;
  std::vector<std::unique_ptr<Node>> children;

  // Compares the part after the colon, so l:href and href both answer to href, and epub:type to
  // type. If two keys share that part, the first in key order wins. Null means the attribute is
  // absent.
  const std::string* Attribute(const std::string& local) const {
    for (const auto& [key, value] : attributes) {
      const size_t colon = key.find(':');
      if ((colon == std::string::npos ? key : key.substr(colon + 1)) == local) return &value;
    }
    return nullptr;
  }
  // Gives an empty string for a text node, which therefore matches no element name.
  std::string Local() const {
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
  }
};

// Packs a code point into one to four bytes, six bits in each byte after the first. For 1046, or
// 0x416, the high part 0x10 gives D0 and the low part 0x16 gives 96.
std::string Utf8(unsigned long c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Recursive descent over a well-formed document, the few named references generated books use.
class Parser {
 public:
  // Keeps a reference to the string, which must outlive the parser. The tree holds copies and may
  // outlive both.
  explicit Parser(const std::string& s) : s_(s) {}
  std::unique_ptr<Node> Document() {
    Misc();
    auto root = Element();
    return root;
  }

 private:
  void Misc() {
    for (;;) {
      while (at_ < s_.size() && std::string(" \t\r\n").find(s_[at_]) != std::string::npos) ++at_;
      // The comment test must come before the one for other declarations: a comment also starts
      // with the shorter mark, and would then end at the first closing bracket inside it.
      if (s_.compare(at_, 2, "<?") == 0) {
        at_ = s_.find("?>", at_) + 2;
      } else if (s_.compare(at_, 4, "<!--") == 0) {
        at_ = s_.find("-->", at_) + 3;
      } else if (s_.compare(at_, 2, "<!") == 0) {
        at_ = s_.find('>', at_) + 1;
      } else {
        return;
      }
    }
  }
  // Starts on the ampersand and leaves the position after the semicolon. A number is read as
  // hexadecimal after x and as decimal otherwise; a name missing from the table makes at() throw.
  std::string Reference() {
    const size_t end = s_.find(';', at_);
    const std::string name = s_.substr(at_ + 1, end - at_ - 1);
    at_ = end + 1;
    if (name[0] == '#') return Utf8(name[1] == 'x' ? std::stoul(name.substr(2), nullptr, 16) : std::stoul(name.substr(1)));
    static const std::map<std::string, std::string> kNames = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"},
        {"nbsp", "\xC2\xA0"}, {"mdash", "—"}, {"laquo", "«"}, {"raquo", "»"}, {"hellip", "…"}};
    return kNames.at(name);
  }
  // Starts on the opening bracket and returns just past the element's end, so the caller's loop
  // goes on with whatever follows.
  std::unique_ptr<Node> Element() {
    auto node = std::make_unique<Node>();
    ++at_;  // <
    while (std::string(" \t\r\n/>").find(s_[at_]) == std::string::npos) node->name += s_[at_++];
    for (;;) {
      while (std::string(" \t\r\n").find(s_[at_]) != std::string::npos) ++at_;
      if (s_[at_] == '/') {
        // Steps over the slash and the bracket: an empty element has no children and no end tag to
        // look for.
        at_ += 2;
        return node;
      }
      if (s_[at_] == '>') {
        ++at_;
        break;
      }
      std::string key;
      while (s_[at_] != '=' && s_[at_] != ' ') key += s_[at_++];
      while (s_[at_] != '"' && s_[at_] != '\'') ++at_;
      const char quote = s_[at_++];
      std::string value;
      while (s_[at_] != quote) {
        if (s_[at_] == '&') {
          value += Reference();
        } else {
          // Tabs and line ends in a value become blanks, so a later search for a word in it needs
          // to look for blanks alone.
          value += std::string(" \t\r\n").find(s_[at_]) != std::string::npos ? ' ' : s_[at_];
          ++at_;
        }
      }
      ++at_;
      node->attributes[key] = value;
    }
    for (;;) {
      if (s_.compare(at_, 2, "</") == 0) {
        // The end tag's name is not compared; in a well-formed document it belongs to this
        // element.
        at_ = s_.find('>', at_) + 1;
        return node;
      }
      if (s_.compare(at_, 4, "<!--") == 0) {
        at_ = s_.find("-->", at_) + 3;
      } else if (s_.compare(at_, 9, "<![CDATA[") == 0) {
        // The inner text is taken as it stands, past the nine characters of the opening mark, with
        // no references resolved. This test and the comment's must precede the one for a plain
        // bracket, which would read them as elements.
        const size_t end = s_.find("]]>", at_);
        AddText(*node, s_.substr(at_ + 9, end - at_ - 9));
        at_ = end + 3;
      } else if (s_[at_] == '<') {
        node->children.push_back(Element());
      } else if (s_[at_] == '&') {
        AddText(*node, Reference());
      } else {
        const size_t end = s_.find_first_of("<&", at_);
        AddText(*node, s_.substr(at_, end - at_));
        at_ = end;
      }
    }
  }
  // Adjacent runs stay separate nodes, so one word may lie in several of them. The walks join them
  // before any blanks are collapsed.
  static void AddText(Node& node, const std::string& text) {
    auto t = std::make_unique<Node>();
    t->text = text;
    node.children.push_back(std::move(t));
  }

  const std::string& s_;
  size_t at_ = 0;
};

// A paragraph's text by the rule: blanks, tabs and line ends runs made one blank, the ends
// trimmed, soft hyphens gone.
std::string Collapse(const std::string& raw) {
  std::string out;
  // A run of blanks is only remembered here and written as one blank before the next kept
  // character. With nothing written yet it is dropped, and at the end nobody writes it, which
  // trims both ends.
  bool blank = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = true;
      continue;
    }
    // Skips the pair C2 AD without touching the remembered blank, so a soft hyphen between two
    // blanks still leaves one. A no-break space, C2 A0, starts with the same byte and is kept.
    if (c == '\xC2' && i + 1 < raw.size() && raw[i + 1] == '\xAD') {
      ++i;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The list of what the book shows, then put into lines: no blank row first, last or twice.
struct Rows {
  // The marker cannot be mistaken for a paragraph, since XML 1.0 does not allow that character in
  // a document.
  std::vector<std::string> items;  // a paragraph's raw text, or "\x01" for a blank row
  void Paragraph(const std::string& raw) { items.push_back(raw); }
  void Blank() { items.push_back("\x01"); }
  std::string Lines() const {
    std::vector<std::string> rows;
    for (const std::string& item : items) {
      if (item == "\x01") {
        // A collapsed text cannot be a single blank, so that value stands for a blank row here.
        // Blank, empty paragraph, blank, a, blank comes out as the one line a.
        if (!rows.empty() && rows.back() != " ") rows.push_back(" ");
        continue;
      }
      const std::string text = Collapse(item);
      if (!text.empty()) rows.push_back(text);
    }
    while (!rows.empty() && rows.back() == " ") rows.pop_back();
    std::string out;
    for (const std::string& r : rows) out += r + "\r\n";
    return out;
  }
};

// ---- FB2 ----

bool IsFb2Paragraph(const std::string& n) {
  return n == "p" || n == "subtitle" || n == "v" || n == "text-author" || n == "date" || n == "tr";
}

// A paragraph element's raw text: inline text, notes called, cells joined.
void Fb2Inline(const Node& node, const std::map<std::string, std::string>* notes, std::string& raw, int& cells) {
  for (const auto& child : node.children) {
    if (child->name.empty()) {
      raw += child->text;
      continue;
    }
    const std::string n = child->Local();
    if (n == "image") continue;
    // With null notes a call is left as ordinary inline text. A note's own text is read that way,
    // so notes that call each other cannot expand without end.
    if (notes && n == "a") {
      const std::string* type = child->Attribute("type");
      const std::string* href = child->Attribute("href");
      if (type && *type == "note" && href && href->size() > 0 && (*href)[0] == '#' && notes->count(href->substr(1))) {
        raw += "[" + notes->at(href->substr(1)) + "]";
        continue;
      }
    }
    // The counter moves on at cells alone, thanks to the order of the test, and is shared with the
    // nested calls. The first cell gets no bar, the second and later ones do.
    if ((n == "td" || n == "th") && cells++ > 0) raw += " | ";
    Fb2Inline(*child, notes, raw, cells);
  }
}

void Fb2Flow(const Node& node, const std::map<std::string, std::string>& notes, Rows& rows) {
  for (const auto& child : node.children) {
    // Text that lies directly between blocks belongs to no paragraph and is dropped.
    if (child->name.empty()) continue;
    const std::string n = child->Local();
    if (IsFb2Paragraph(n)) {
      std::string raw;
      int cells = 0;
      Fb2Inline(*child, &notes, raw, cells);
      rows.Paragraph(raw);
    } else if (n == "title") {
      rows.Blank();
      Fb2Flow(*child, notes, rows);
      rows.Blank();
    } else if (n == "empty-line") {
      rows.Blank();
    } else if (n == "stanza") {
      Fb2Flow(*child, notes, rows);
      // A stanza adds a blank row after itself but none before, so stanzas are parted and the
      // first one stays close to what precedes it.
      rows.Blank();
    } else if (n != "image") {
      Fb2Flow(*child, notes, rows);
    }
  }
}

// A note's paragraphs (its titles left out), each collapsed, joined by one blank.
void Fb2NoteText(const Node& node, std::vector<std::string>& parts) {
  for (const auto& child : node.children) {
    if (child->name.empty()) continue;
    const std::string n = child->Local();
    if (n == "title" || n == "image") continue;
    if (IsFb2Paragraph(n)) {
      std::string raw;
      int cells = 0;
      Fb2Inline(*child, nullptr, raw, cells);
      const std::string text = Collapse(raw);
      if (!text.empty()) parts.push_back(text);
    } else {
      Fb2NoteText(*child, parts);
    }
  }
}

// The separator is left out while the result is still empty.
std::string Joined(const std::vector<std::string>& parts, const std::string& by) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : by) + p;
  return out;
}

// Also looks inside a section that is a note: a nested section with an id becomes a note of its
// own, and its text stays part of the outer one. For a repeated id, emplace keeps the first.
void Fb2Notes(const Node& node, std::map<std::string, std::string>& notes) {
  for (const auto& child : node.children) {
    if (child->name.empty() || child->Local() == "title") continue;
    if (child->Local() == "section" && child->Attribute("id")) {
      std::vector<std::string> parts;
      Fb2NoteText(*child, parts);
      notes.emplace(*child->Attribute("id"), Joined(parts, " "));
    }
    Fb2Notes(*child, notes);
  }
}

std::string TextOf(const Node& node) {
  std::string out = node.text;
  for (const auto& child : node.children) out += TextOf(*child);
  return out;
}

const Node* Child(const Node& node, const std::string& local) {
  for (const auto& child : node.children)
    if (child->Local() == local) return child.get();
  return nullptr;
}

// ---- XHTML ----

bool IsBlockName(const std::string& n) {
  static const char* kBlocks[] = {"address", "article", "aside", "blockquote", "caption", "center", "dd",
                                  "details", "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption",
                                  "figure", "footer", "form", "header", "hgroup", "hr", "legend", "li", "main",
                                  "menu", "noscript", "ol", "p", "section", "summary", "table", "tbody", "tfoot",
                                  "thead", "ul"};
  for (const char* b : kBlocks)
    if (n == b) return true;
  return false;
}
// The digit test keeps out hr, which has the same length and first letter.
bool IsHeadingName(const std::string& n) { return n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6'; }
bool Nothing(const std::string& n) {
  return n == "head" || n == "script" || n == "style" || n == "nav" || n == "svg" || n == "img";
}
// Finds a whole word in a list parted by blanks: footnote is not found in footnotes, because the
// padding asks for a blank on both sides.
bool Word(const std::string* v, const std::string& w) {
  if (!v) return false;
  std::string padded = " " + *v + " ";
  return padded.find(" " + w + " ") != std::string::npos;
}
bool IsNoteAside(const Node& node) {
  const std::string* type = node.Attribute("type");
  return node.Local() == "aside" && (Word(type, "footnote") || Word(type, "endnote") || Word(type, "rearnote"));
}

// Keeps the slash, so a relative name can be appended directly; a path without one gives an empty
// folder.
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The flow of a document: texts and the breaks between them; each stretch between breaks is
// a paragraph.
struct Flow {
  std::string current;
  Rows& rows;
  // Called without checking for text: two breaks in a row add an empty paragraph, which is dropped
  // when the lines are made.
  void Break() {
    rows.Paragraph(current);
    current.clear();
  }
  // The pending text has to go out first, or it would land below the blank row.
  void Blank() {
    Break();
    rows.Blank();
  }
};

struct XhtmlContext {
  const std::string& path;
  const std::map<std::string, std::string>& notes;
};

// The flag pre makes line ends break paragraphs; row means inside a table row, where nothing may
// break the line. The cell counter is passed by reference, so cells of a nested table continue the
// count of the outer row.
void XhtmlWalk(const Node& node, const XhtmlContext& c, Flow& flow, bool pre, bool row, int& cells) {
  for (const auto& child : node.children) {
    if (child->name.empty()) {
      if (!pre) {
        flow.current += child->text;
        continue;
      }
      std::string t = child->text;
      // Cuts at line feeds: a, two line feeds, b gives a, an empty paragraph and b, which stays
      // pending. A carriage return left before a cut is trimmed later as a blank.
      for (size_t lf; (lf = t.find('\n')) != std::string::npos; t.erase(0, lf + 1)) {
        flow.current += t.substr(0, lf);
        flow.Break();
      }
      flow.current += t;
      continue;
    }
    const std::string n = child->Local();
    // Skipped without a break, so the text on both sides runs on.
    if (Nothing(n) || IsNoteAside(*child)) continue;
    if (n == "a" && Word(child->Attribute("type"), "noteref") && child->Attribute("href")) {
      const std::string& href = *child->Attribute("href");
      const size_t hash = href.find('#');
      if (hash != std::string::npos) {
        // From OEBPS/Text/ch1.xhtml the link ch0.xhtml#d0n2 becomes OEBPS/Text/ch0.xhtml#d0n2, the
        // form in which notes are keyed. If no note is found, the code falls through and the
        // link's own text is shown.
        std::string doc = hash == 0 ? c.path : Folder(c.path) + href.substr(0, hash);
        auto note = c.notes.find(doc + href.substr(hash));
        if (note != c.notes.end()) {
          flow.current += "[" + note->second + "]";
          continue;
        }
      }
    }
    if (n == "br") {
      if (row) {
        flow.current += " ";
      } else {
        flow.Break();
      }
    } else if (row && (n == "td" || n == "th")) {
      if (cells++ > 0) flow.current += " | ";
      XhtmlWalk(*child, c, flow, pre, row, cells);
    } else if (row && (IsBlockName(n) || IsHeadingName(n) || n == "pre" || n == "tr")) {
      flow.current += " ";
      XhtmlWalk(*child, c, flow, pre, row, cells);
      flow.current += " ";
    } else if (IsHeadingName(n)) {
      flow.Blank();
      XhtmlWalk(*child, c, flow, pre, row, cells);
      flow.Blank();
    } else if (n == "pre") {
      flow.Break();
      XhtmlWalk(*child, c, flow, true, row, cells);
      flow.Break();
    } else if (n == "tr") {
      flow.Break();
      // An outer row starts its own count, so its first cell has no bar.
      int rowCells = 0;
      XhtmlWalk(*child, c, flow, pre, true, rowCells);
      flow.Break();
    } else if (IsBlockName(n)) {
      flow.Break();
      XhtmlWalk(*child, c, flow, pre, row, cells);
      flow.Break();
    } else {
      XhtmlWalk(*child, c, flow, pre, row, cells);
    }
  }
}

// A note's text: everything but its headings, the breaks of its blocks made blanks.
void NoteText(const Node& node, std::string& raw) {
  for (const auto& child : node.children) {
    if (child->name.empty()) {
      raw += child->text;
      continue;
    }
    const std::string n = child->Local();
    if (IsHeadingName(n) || Nothing(n)) continue;
    const bool block = n == "br" || IsBlockName(n) || n == "tr" || n == "pre";
    if (block) raw += " ";
    NoteText(*child, raw);
    if (block) raw += " ";
  }
}

void XhtmlNotes(const Node& node, const std::string& path, std::map<std::string, std::string>& notes) {
  for (const auto& child : node.children) {
    if (child->name.empty()) continue;
    if (IsNoteAside(*child) && child->Attribute("id")) {
      // The key is the path and the id, so two documents may use the same id. The search does not
      // go inside a note once it is taken.
      std::string raw;
      NoteText(*child, raw);
      notes.emplace(path + "#" + *child->Attribute("id"), Collapse(raw));
      continue;
    }
    XhtmlNotes(*child, path, notes);
  }
}

}  // namespace

std::string Fb2Lines(const std::string& document) {
  const auto root = Parser(document).Document();
  Rows rows;
  if (const Node* description = Child(*root, "description"))
    if (const Node* info = Child(*description, "title-info")) {
      std::vector<std::string> authors;
      std::string title;
      bool titled = false;
      for (const auto& child : info->children) {
        if (child->Local() == "author") {
          std::vector<std::string> parts;
          // The parts are taken in this order whatever their order in the document; the nickname
          // serves if all three are empty.
          for (const char* part : {"first-name", "middle-name", "last-name"})
            if (const Node* p = Child(*child, part))
              if (!Collapse(TextOf(*p)).empty()) parts.push_back(Collapse(TextOf(*p)));
          std::string name = Joined(parts, " ");
          if (name.empty())
            if (const Node* nick = Child(*child, "nickname")) name = Collapse(TextOf(*nick));
          if (!name.empty()) authors.push_back(name);
        } else if (child->Local() == "book-title" && !titled) {
          title = TextOf(*child);
          titled = true;
        }
      }
      rows.Paragraph(Joined(authors, ", "));
      rows.Paragraph(title);
      // With no authors and no title this row would come first and is dropped.
      rows.Blank();
    }
  std::map<std::string, std::string> notes;
  for (const auto& child : root->children) {
    if (child->Local() != "body") continue;
    const std::string* name = child->Attribute("name");
    if (name && (*name == "notes" || *name == "comments")) Fb2Notes(*child, notes);
  }
  for (const auto& child : root->children) {
    if (child->Local() != "body") continue;
    const std::string* name = child->Attribute("name");
    // Bodies of notes are left out of the flow; their text appears where it is called.
    if (!(name && (*name == "notes" || *name == "comments"))) Fb2Flow(*child, notes, rows);
  }
  return rows.Lines();
}

std::string EpubLines(const EpubBook& book) {
  std::map<std::string, std::unique_ptr<Node>> trees;
  std::map<std::string, std::string> notes;
  for (const auto& [path, text] : book.documents) {
    // Every document is parsed and searched before the spine is walked, because a chapter may call
    // a note from a later document or from one outside the spine.
    trees[path] = Parser(text).Document();
    if (const Node* body = Child(*trees[path], "body")) XhtmlNotes(*body, path, notes);
  }
  Rows rows;
  rows.Paragraph(Joined(book.creators, ", "));
  rows.Paragraph(book.title);
  rows.Blank();
  for (const std::string& path : book.spine) {
    // A path in the spine that has no document makes at() throw.
    const Node* body = Child(*trees.at(path), "body");
    if (!body) continue;
    Flow flow{"", rows};
    int cells = 0;
    XhtmlWalk(*body, XhtmlContext{path, notes}, flow, false, false, cells);
    // Puts out text left after the last block, which would otherwise be lost, and keeps one
    // document from running into the next.
    flow.Break();
  }
  return rows.Lines();
}

}  // namespace reference
