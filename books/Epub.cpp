// EPUB: META-INF/container.xml names the package; its metadata gives the head, its spine the
// documents in reading order (those marked linear="no" left out). The notes (EPUB 3's asides
// marked as footnotes or endnotes) are read first from every document of the manifest, so that a
// note kept in a document outside the reading order is found too.
#include <map>
#include <string>
#include <vector>

#include "books/BookParts.h"
#include "books/Paragraphs.h"

namespace books {

namespace {

const char kContainer[] = "META-INF/container.xml";
const char kEncryption[] = "META-INF/encryption.xml";

// Takes h1 to h6; "hr" has the same length but fails the digit test and counts as a block.
bool IsHeading(std::string_view n) {
  return n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6';
}

// Elements whose edges end a paragraph. Headings, "pre", "tr" and "br" are not in the list because
// XhtmlWalk tests for them by name.
bool IsBlock(std::string_view n) {
  static const std::string_view kBlocks[] = {
      "address", "article", "aside", "blockquote", "caption", "center", "dd", "details", "dialog",
      "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "header",
      "hgroup", "hr", "legend", "li", "main", "menu", "noscript", "ol", "p", "section", "summary",
      "table", "tbody", "tfoot", "thead", "ul"};
  for (std::string_view b : kBlocks)
    if (n == b) return true;
  return false;
}

bool GivesNothing(std::string_view n) {
  return n == "head" || n == "script" || n == "style" || n == "nav" || n == "svg" || n == "img";
}

// The type may hold several words, and one that matches is enough; an element other than aside is
// no note, whatever its type.
bool IsNote(const xml::Reader& xml) {
  const std::string* type = xml.Find("type");
  return xml.LocalName() == "aside" &&
         (HoldsWord(type, "footnote") || HoldsWord(type, "endnote") || HoldsWord(type, "rearnote"));
}

// The slash is kept, so that Resolve can put a reference straight after it: "OEBPS/text/a.xhtml"
// gives "OEBPS/text/", and a name at the archive's root gives "".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A reference inside the package (%-escapes decoded, "." and ".." taken), from a folder.
std::string Resolve(const std::string& folder, std::string href) {
  // From "OEBPS/text/" the reference "../notes%201.xhtml" is decoded to "../notes 1.xhtml"; the
  // parts OEBPS and text are pushed, ".." takes text away, and the result is "OEBPS/notes
  // 1.xhtml", the form in which entries are looked up.
  std::string decoded;
  for (size_t i = 0; i < href.size(); ++i) {
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    // A "%" without two hex digits after it is kept as it stands.
    if (href[i] == '%' && i + 2 < href.size() && hex(href[i + 1]) >= 0 && hex(href[i + 2]) >= 0) {
      decoded += static_cast<char>(hex(href[i + 1]) * 16 + hex(href[i + 2]));
      i += 2;
    } else {
      decoded += href[i];
    }
  }
  std::vector<std::string> parts;
  // A leading slash means the archive's root, so the folder is left out.
  std::string whole = decoded.size() && decoded[0] == '/' ? decoded.substr(1) : folder + decoded;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t slash = whole.find('/', start);
    if (slash == std::string::npos) slash = whole.size();
    const std::string part = whole.substr(start, slash - start);
    if (part == "..") {
      // A ".." above the root is ignored.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string path;
  for (const std::string& p : parts) path += (path.empty() ? "" : "/") + p;
  return path;
}

// Paths here are already resolved. The spine keeps its order and is not filtered by media type, so
// it may name a document that the other list lacks.
struct Package {
  std::string creators, title;
  std::vector<std::string> spine;       // the reading order's documents
  std::vector<std::string> documents;   // every XHTML document of the manifest
};

// One walk of an XHTML document: reading the notes it feeds the open note; writing the text it
// feeds the book's paragraphs.
class XhtmlWalk {
 public:
  // The same document may be walked once in each pass. In kNotes out_ is null and is not touched;
  // in kText notes_ is only read.
  enum class Pass { kNotes, kText };
  XhtmlWalk(xml::Reader& xml, Pass pass, std::string path, std::map<std::string, std::string>& notes,
            Paragraphs* out)
      : xml_(xml), pass_(pass), path_(std::move(path)), folder_(FolderOf(path_)), notes_(notes), out_(out) {}
  bool Step();
  // For StepSkipping.
  void Start();
  void End();
  void Text(std::string_view text);

 private:
  // What an element's end has to undo or close. roles_ holds one for each open element outside a
  // skipped subtree, and for the root of a skipped one.
  enum class Role : unsigned char { kInline, kBlock, kBody, kHeading, kPre, kRow, kNote };
  // Null in the notes pass while no note is open: text there goes nowhere.
  Paragraphs* Target() { return pass_ == Pass::kText ? out_ : note_ ? &note_->second : nullptr; }
  // A table row is a single paragraph, so inside one a break is only a blank.
  void Break() {
    if (Paragraphs* t = Target()) rows_ ? t->Text(" ") : t->End();
  }

  xml::Reader& xml_;
  Pass pass_;
  // path_ has to be declared before folder_, whose initialiser reads it.
  std::string path_, folder_;
  std::map<std::string, std::string>& notes_;
  Paragraphs* out_;
  std::vector<Role> roles_;
  // Levels still open in a skipped subtree, 0 outside one. Start sets it to 1 for the subtree's
  // root, and StepSkipping counts from there.
  size_t skip_ = 0;
  bool body_ = false;
  // Open pre elements, open rows, and the cells begun in the current row.
  size_t pre_ = 0, rows_ = 0, cells_ = 0;
  // The open note: its key, the document's path with "#" and the id, and its text so far.
  std::unique_ptr<std::pair<std::string, Paragraphs>> note_;
};

bool XhtmlWalk::Step() { return StepSkipping(xml_, skip_, roles_, *this); }

void XhtmlWalk::Text(std::string_view text) {
  Paragraphs* t = body_ ? Target() : nullptr;
  if (!t) return;
  if (pre_ && pass_ == Pass::kText) {  // each line of a pre its own paragraph
    // "a\nb" gives "a" as a finished paragraph and leaves "b" for the line below, unfinished, so
    // that inline markup or the next text can continue the line.
    for (size_t lf; (lf = text.find('\n')) != std::string_view::npos; text.remove_prefix(lf + 1)) {
      t->Text(text.substr(0, lf));
      t->End();
    }
  }
  t->Text(text);
}

void XhtmlWalk::Start() {
  const std::string_view name = xml_.LocalName();
  // Pushed before any return, so that each end finds a role to pop. When this method starts a
  // skip, StepSkipping pops it instead of End.
  roles_.push_back(Role::kInline);
  if (!body_) {
    if (name == "body") {
      body_ = true;
      roles_.back() = Role::kBody;
    } else if (name == "head") {
      skip_ = 1;
    }
    return;
  }
  if (pass_ == Pass::kNotes) {
    // An aside inside an open note starts no note of its own: it falls through to the block case,
    // and its text joins the outer note.
    if (!note_ && IsNote(xml_)) {
      if (const std::string* id = xml_.Find("id")) {
        note_ = std::make_unique<std::pair<std::string, Paragraphs>>(path_ + "#" + *id, Paragraphs(true));
        roles_.back() = Role::kNote;
      }
      return;
    }
    if (!note_) return;
    if (IsHeading(name) || GivesNothing(name)) {
      skip_ = 1;  // a note's title is left out
    } else if (name == "br" || IsBlock(name) || name == "tr" || name == "pre") {
      note_->second.End();
      roles_.back() = Role::kBlock;
    }
    return;
  }
  // A note's own place is passed over in this pass, since its text is written where a reference
  // calls it.
  if (GivesNothing(name) || IsNote(xml_)) {
    skip_ = 1;
    return;
  }
  if (name == "a") {
    const std::string* href = xml_.Find("href");
    if (HoldsWord(xml_.Find("type"), "noteref") && href && !href->empty()) {
      const size_t hash = href->find('#');
      // In "OEBPS/c1.xhtml" the reference "#n1" looks up "OEBPS/c1.xhtml#n1", while
      // "notes.xhtml#n1" is resolved from the folder to "OEBPS/notes.xhtml#n1". These must match
      // the keys made in the notes pass.
      const std::string document = hash == 0 ? path_ : Resolve(folder_, href->substr(0, hash));
      auto note = notes_.find(document + (hash == std::string::npos ? "" : href->substr(hash)));
      // If no note is found, nothing is skipped and the link's own text stays in the book.
      if (note != notes_.end() && hash != std::string::npos) {
        out_->Text("[");
        out_->Text(note->second);
        out_->Text("]");
        skip_ = 1;  // the marker's own text
      }
    }
    return;
  }
  if (name == "br") {
    Break();
    return;
  }
  if (rows_ && (name == "td" || name == "th")) {
    // The bar goes before each cell but the row's first: three cells read "a | b | c".
    if (cells_++ > 0) out_->Text(" | ");
    return;
  }
  if (rows_) {  // inside a table row every block's edge is a blank
    if (IsBlock(name) || IsHeading(name) || name == "pre" || name == "tr") {
      out_->Text(" ");
      // A tr nested in a row gets this role too, not kRow, so rows_ is not raised again and the
      // outer row's cell count runs on.
      roles_.back() = Role::kBlock;
    }
    return;
  }
  if (IsHeading(name)) {
    out_->BlankRow();
    roles_.back() = Role::kHeading;
  } else if (name == "pre") {
    out_->End();
    ++pre_;
    roles_.back() = Role::kPre;
  } else if (name == "tr") {
    out_->End();
    ++rows_;
    // Each row counts its cells anew, or its first one would get a bar.
    cells_ = 0;
    roles_.back() = Role::kRow;
  } else if (IsBlock(name)) {
    out_->End();
    roles_.back() = Role::kBlock;
  }
}

void XhtmlWalk::End() {
  // Start has pushed a role for each element that ends here. The cases that use out_ directly
  // belong to roles given only in the text pass.
  const Role role = roles_.back();
  roles_.pop_back();
  switch (role) {
    case Role::kNote:
      note_->second.End();
      // emplace keeps the first note under a key; a later one with the same id in the same
      // document is dropped.
      notes_.emplace(note_->first, std::move(note_->second.Out()));
      note_.reset();
      break;
    case Role::kHeading:
      out_->BlankRow();
      break;
    case Role::kPre:
      out_->End();
      --pre_;
      break;
    case Role::kRow:
      --rows_;
      out_->End();
      break;
    case Role::kBlock:
      Break();
      break;
    case Role::kBody:
      if (Paragraphs* t = Target()) t->End();
      body_ = false;
      break;
    case Role::kInline:
      break;
  }
}

// Does its work in two stages: the constructor reads the package, refuses a protected book,
// collects the notes of every listed document and writes the head; More then walks the spine, one
// document open at a time. The notes must be complete before the first spine document, because a
// reference may point to a document that comes later.
class EpubWalker : public BookText::Walker {
 public:
  EpubWalker(zip::Input& input, std::vector<zip::Entry> entries) : input_(input), entries_(std::move(entries)) {
    const std::string packagePath = PackagePath();
    const Package package = ReadPackage(packagePath);
    // Comes before any document is opened: ciphertext would otherwise reach the XML reader and not
    // be reported as protection.
    CheckProtection(package, packagePath);
    for (const std::string& document : package.documents) {
      Guarded(document, [&] {
        auto source = Open(document);
        xml::Reader xml(*source, xml::Dialect::kXhtml);
        XhtmlWalk walk(xml, XhtmlWalk::Pass::kNotes, document, notes_, nullptr);
        while (walk.Step()) {
        }
      });
    }
    spine_ = package.spine;
    out_.Text(package.creators);
    out_.End();
    out_.Text(package.title);
    out_.End();
    out_.BlankRow();
  }

  bool More(std::string& out) override {
    // The size is tested between events, so a piece can pass 64 KiB by what one event adds, an
    // inlined note included. Short documents are gathered into one piece.
    while (out_.Out().size() < 64 * 1024) {
      if (!walk_) {
        if (next_ == spine_.size()) {
          // The last piece goes out together with false, so the caller must use what was appended
          // even then.
          out += out_.Out();
          out_.Out().clear();
          return false;
        }
        // Kept beyond this call, because each later step names its faults by it.
        current_ = spine_[next_++];
        Guarded(current_, [&] {
          source_ = Open(current_);
          xml_ = std::make_unique<xml::Reader>(*source_, xml::Dialect::kXhtml);
          walk_ = std::make_unique<XhtmlWalk>(*xml_, XhtmlWalk::Pass::kText, current_, notes_, &out_);
        });
      }
      bool more = false;
      Guarded(current_, [&] { more = walk_->Step(); });
      if (!more) {
        // In this order, since the walk refers to the reader and the reader to the source. The
        // empty walk_ makes the next round open the next document.
        walk_.reset();
        xml_.reset();
        source_.reset();
      }
    }
    out += out_.Out();
    out_.Out().clear();
    return true;
  }

 private:
  // Runs the work and turns reader and archive faults into BookError. Only a syntax fault gets the
  // document's name from here; a BookError thrown inside, as by Open, passes through unchanged.
  template <class F>
  void Guarded(const std::string& document, F work) {
    try {
      work();
    } catch (const xml::SyntaxError& e) {
      Damaged("файл «" + document + "»", e.what());
    } catch (const zip::ArchiveError& e) {
      Damaged("", e.what());
    }
  }

  std::unique_ptr<records::Source> Open(const std::string& path) {
    const zip::Entry* entry = zip::Find(entries_, path);
    if (!entry) Damaged("", "в архиве нет файла «" + path + "», который назван в книге");
    return std::make_unique<EntrySource>(input_, *entry);
  }

  std::string PackagePath() {
    std::string path;
    Guarded(kContainer, [&] {
      auto source = Open(kContainer);
      xml::Reader xml(*source);
      // The first rootfile that has a full-path wins, but the reading goes on to the end, so a
      // syntax fault further down is still reported.
      for (auto e = xml.Next(); e != xml::Reader::Event::kDone; e = xml.Next())
        if (e == xml::Reader::Event::kStart && xml.LocalName() == "rootfile" && path.empty())
          if (const std::string* full = xml.Find("full-path")) path = Resolve("", *full);
    });
    if (path.empty()) Damaged(std::string("файл «") + kContainer + "»", "в нём не назван пакет книги");
    return path;
  }

  Package ReadPackage(const std::string& path) {
    Package package;
    const std::string folder = FolderOf(path);
    // The spine names items by id, so both lists are collected first and joined after the document
    // has ended; their order in the file does not matter.
    std::map<std::string, std::pair<std::string, bool>> items;  // id: path, XHTML
    std::vector<std::pair<std::string, bool>> spine;             // idref, linear
    Guarded(path, [&] {
      auto source = Open(path);
      xml::Reader xml(*source);
      std::string text;
      bool inMetadata = false;
      std::string_view collecting;
      size_t collectingDepth = 0;
      for (auto e = xml.Next(); e != xml::Reader::Event::kDone; e = xml.Next()) {
        const std::string_view name = xml.LocalName();
        if (e == xml::Reader::Event::kText) {
          if (!collecting.empty()) text += xml.Text();
        } else if (e == xml::Reader::Event::kStart) {
          if (name == "metadata") inMetadata = true;
          if (inMetadata && collecting.empty() && (name == "creator" || name == "title")) {
            // Set to a literal, not to name, because it must stay valid over the events that
            // follow.
            collecting = name == "creator" ? "creator" : "title";
            collectingDepth = xml.Depth();
            text.clear();
          } else if (name == "item") {
            const std::string* id = xml.Find("id");
            const std::string* href = xml.Find("href");
            const std::string* type = xml.Find("media-type");
            if (id && href)
              items.emplace(*id, std::make_pair(Resolve(folder, *href),
                                                type && (*type == "application/xhtml+xml" || *type == "text/html")));
          } else if (name == "itemref") {
            const std::string* idref = xml.Find("idref");
            const std::string* linear = xml.Find("linear");
            // An itemref counts as linear unless it says "no".
            if (idref) spine.emplace_back(*idref, !(linear && *linear == "no"));
          }
        } else if (e == xml::Reader::Event::kEnd) {
          if (name == "metadata") inMetadata = false;
          // At an end event the depth no longer counts the element that ended: a title begun at
          // depth 3 ends with Depth() at 2, and 2 + 1 matches. An element nested in it ends at 3
          // and does not stop the collecting.
          if (!collecting.empty() && xml.Depth() + 1 == collectingDepth) {
            // Creators are joined with ", " and empty ones left out. The first title that is not
            // empty is kept.
            const std::string value = Collapsed(text);
            if (collecting == "creator" && !value.empty()) {
              package.creators += (package.creators.empty() ? "" : ", ") + value;
            } else if (collecting == "title" && package.title.empty()) {
              package.title = value;
            }
            collecting = {};
          }
        }
      }
    });
    for (const auto& [idref, linear] : spine) {
      auto item = items.find(idref);
      // Checked before linear, so an unknown id is a fault even in an entry that would be left
      // out.
      if (item == items.end()) Damaged("файл «" + path + "»", "в порядке чтения назван документ, которого нет в пакете: " + idref);
      if (linear) package.spine.push_back(item->second.first);
    }
    // The map gives these in the order of their ids, not the manifest's; that is enough for
    // collecting notes by key.
    for (const auto& [id, item] : items)
      if (item.second) package.documents.push_back(item.first);
    return package;
  }

  // Content under DRM is ciphertext: refused in plain words. Fonts alone may be obfuscated
  // (encryption.xml names them too), which leaves the text readable.
  void CheckProtection(const Package& package, const std::string& packagePath) {
    if (!zip::Find(entries_, kEncryption)) return;
    std::vector<std::string> encrypted;
    Guarded(kEncryption, [&] {
      auto source = Open(kEncryption);
      xml::Reader xml(*source);
      for (auto e = xml.Next(); e != xml::Reader::Event::kDone; e = xml.Next())
        if (e == xml::Reader::Event::kStart && xml.LocalName() == "CipherReference")
          if (const std::string* uri = xml.Find("URI")) encrypted.push_back(Resolve("", *uri));
    });
    for (const std::string& path : encrypted) {
      // The package, the XHTML documents and the spine are what makes a book unreadable when
      // encrypted. A path outside them, such as a font's, is let through.
      bool content = path == packagePath;
      for (const std::string& document : package.documents) content = content || path == document;
      // Needed beside the documents, since a spine item may have another media type.
      for (const std::string& document : package.spine) content = content || path == document;
      if (content)
        throw BookError(BookError::Reason::kProtected,
                        "книга защищена от копирования (DRM): её текст зашифрован");
    }
  }

  // Held by reference, and read whenever a document is opened or continued, so it must outlive the
  // walker.
  zip::Input& input_;
  std::vector<zip::Entry> entries_;
  std::map<std::string, std::string> notes_;
  std::vector<std::string> spine_;
  size_t next_ = 0;
  std::string current_;
  // Declared in the order of dependence: members are destroyed in reverse, so the walk goes before
  // its reader and the reader before its source.
  std::unique_ptr<records::Source> source_;
  std::unique_ptr<xml::Reader> xml_;
  std::unique_ptr<XhtmlWalk> walk_;
  // walk_ holds this member's address, so the walker must stay where it was built.
  Paragraphs out_;
};

}  // namespace

// The notes are read during this call, so a damaged or protected book can throw BookError here,
// before any text is asked for.
std::unique_ptr<BookText::Walker> MakeEpubWalker(zip::Input& input, std::vector<zip::Entry> entries) {
  return std::make_unique<EpubWalker>(input, std::move(entries));
}

}  // namespace books
