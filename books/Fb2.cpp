// FB2: the head from description/title-info, then every body but the notes and comments, walked
// in document order; notes are read first, from the sections of the notes and comments bodies.
#include <map>
#include <string>
#include <vector>

#include "books/BookParts.h"
#include "books/Paragraphs.h"

namespace books {

namespace {

bool IsParagraph(std::string_view name) {
  return name == "p" || name == "subtitle" || name == "v" || name == "text-author" || name == "date";
}

bool IsNotesBody(const xml::Reader& xml) {
  const std::string* name = xml.Find("name");
  return name && (*name == "notes" || *name == "comments");
}

// One walk of the document. Reading the notes it feeds the open sections of the notes bodies
// that have an id; writing the text it feeds the book's paragraphs and skips the notes bodies.
class Fb2Walk {
 public:
  enum class Pass { kNotes, kText };
  Fb2Walk(xml::Reader& xml, Pass pass, const std::map<std::string, std::string>* notes, Paragraphs* out)
      : xml_(xml), pass_(pass), notes_(notes), out_(out) {}

  // One event; false at the document's end.
  bool Step();
  // The notes read, by id.
  std::map<std::string, std::string>& Notes() { return found_; }

  // For StepSkipping.
  void Start();
  void End();
  void Text(std::string_view text);

 private:
  enum class Role : unsigned char { kBlock, kParagraph, kRow, kTitle, kStanza, kTitleInfo, kAuthor, kNamePart,
                                    kBookTitle, kNote, kBody };
  void ParagraphText(std::string_view text);
  void EndParagraph();
  void Skip() { skip_ = 1; }

  xml::Reader& xml_;
  Pass pass_;
  const std::map<std::string, std::string>* notes_;
  Paragraphs* out_;

  std::vector<Role> roles_;
  size_t skip_ = 0;  // levels of a subtree that gives nothing, its root included
  bool paragraph_ = false;
  size_t cells_ = 0;
  // The head.
  std::string authors_, title_, collected_;
  std::string parts_[4];  // first, middle, last name, nickname
  int part_ = -1;
  // Notes: the open sections with an id, and what they have read.
  std::vector<std::pair<std::string, Paragraphs>> openNotes_;
  std::map<std::string, std::string> found_;
};

bool Fb2Walk::Step() { return StepSkipping(xml_, skip_, roles_, *this); }

void Fb2Walk::Text(std::string_view text) {
  if (paragraph_) {
    ParagraphText(text);
  } else if (part_ >= 0 || (!roles_.empty() && roles_.back() == Role::kBookTitle)) {
    collected_ += text;
  }
}

void Fb2Walk::ParagraphText(std::string_view text) {
  if (pass_ == Pass::kText) {
    out_->Text(text);
  } else {
    for (auto& note : openNotes_) note.second.Text(text);
  }
}

void Fb2Walk::EndParagraph() {
  paragraph_ = false;
  if (pass_ == Pass::kText) {
    out_->End();
  } else {
    for (auto& note : openNotes_) note.second.End();
  }
}

void Fb2Walk::Start() {
  const std::string_view name = xml_.LocalName();
  const size_t depth = xml_.Depth();
  const Role parent = roles_.empty() ? Role::kBlock : roles_.back();
  roles_.push_back(Role::kBlock);
  auto skip = [&] { Skip(); };
  if (depth == 1) return;
  if (depth == 2) {
    // What this pass does not read is passed over by its markup alone; the other pass reads it.
    auto passOver = [&] {
      skip();
      xml_.SkipElement();
    };
    if (name == "body") {
      const bool notes = IsNotesBody(xml_);
      if (notes != (pass_ == Pass::kNotes)) return passOver();
      roles_.back() = Role::kBody;
    } else if (name != "description" || pass_ == Pass::kNotes) {
      passOver();  // binary: the cover and the pictures
    }
    return;
  }
  // The head: description/title-info only.
  if (depth == 3 && parent != Role::kBody) {
    if (name == "title-info") {
      roles_.back() = Role::kTitleInfo;
    } else {
      skip();
    }
    return;
  }
  if (parent == Role::kTitleInfo) {
    if (name == "author") {
      roles_.back() = Role::kAuthor;
      for (std::string& p : parts_) p.clear();
    } else if (name == "book-title") {
      roles_.back() = Role::kBookTitle;
      collected_.clear();
    } else {
      skip();
    }
    return;
  }
  if (parent == Role::kAuthor) {
    static const std::string_view kParts[4] = {"first-name", "middle-name", "last-name", "nickname"};
    for (int i = 0; i < 4; ++i)
      if (name == kParts[i]) {
        roles_.back() = Role::kNamePart;
        part_ = i;
        collected_.clear();
        return;
      }
    return skip();
  }
  if (parent == Role::kNamePart || parent == Role::kBookTitle) return skip();

  // The text of a body.
  if (paragraph_) {
    if (name == "a" && pass_ == Pass::kText) {
      const std::string* type = xml_.Find("type");
      const std::string* href = xml_.Find("href");
      if (type && *type == "note" && href && !href->empty() && (*href)[0] == '#') {
        auto note = notes_->find(href->substr(1));
        if (note != notes_->end()) {
          out_->Text("[");
          out_->Text(note->second);
          out_->Text("]");
          return skip();  // the marker's own text
        }
      }
    }
    if ((name == "td" || name == "th") && cells_++ > 0) ParagraphText(" | ");
    return;  // inline: its text is the paragraph's
  }
  if (name == "image") return skip();
  if (name == "title") {
    if (pass_ == Pass::kNotes) return skip();  // a note's title is left out
    out_->BlankRow();
    roles_.back() = Role::kTitle;
    return;
  }
  if (IsParagraph(name) || name == "tr") {
    roles_.back() = name == "tr" ? Role::kRow : Role::kParagraph;
    paragraph_ = true;
    cells_ = 0;
    return;
  }
  if (name == "empty-line") {
    if (pass_ == Pass::kText) out_->BlankRow();
    return;
  }
  if (name == "stanza") {
    roles_.back() = Role::kStanza;
    return;
  }
  if (pass_ == Pass::kNotes && name == "section") {
    if (const std::string* id = xml_.Find("id")) {
      roles_.back() = Role::kNote;
      openNotes_.emplace_back(*id, Paragraphs(true));
    }
  }
  // section, epigraph, cite, poem, annotation, table and the rest: their children.
}

void Fb2Walk::End() {
  const Role role = roles_.back();
  roles_.pop_back();
  switch (role) {
    case Role::kParagraph:
    case Role::kRow:
      EndParagraph();
      break;
    case Role::kTitle:
    case Role::kStanza:
      if (pass_ == Pass::kText) out_->BlankRow();
      break;
    case Role::kNamePart:
      parts_[part_] = Collapsed(collected_);
      part_ = -1;
      break;
    case Role::kAuthor: {
      std::string author;
      for (int i = 0; i < 3; ++i)
        if (!parts_[i].empty()) author += (author.empty() ? "" : " ") + parts_[i];
      if (author.empty()) author = parts_[3];
      if (!author.empty()) authors_ += (authors_.empty() ? "" : ", ") + author;
      break;
    }
    case Role::kBookTitle:
      if (title_.empty()) title_ = Collapsed(collected_);
      break;
    case Role::kTitleInfo:
      out_->Text(authors_);
      out_->End();
      out_->Text(title_);
      out_->End();
      out_->BlankRow();
      break;
    case Role::kNote: {
      auto& note = openNotes_.back();
      note.second.End();
      found_.emplace(note.first, std::move(note.second.Out()));
      openNotes_.pop_back();
      break;
    }
    default:
      break;
  }
}

class Fb2Walker : public BookText::Walker {
 public:
  Fb2Walker(Opener open, std::string where) : open_(std::move(open)), where_(std::move(where)) {
    Guarded([&] {
      auto source = open_();
      xml::Reader xml(*source);
      Fb2Walk walk(xml, Fb2Walk::Pass::kNotes, nullptr, nullptr);
      while (walk.Step()) {
      }
      notes_ = std::move(walk.Notes());
      source_ = open_();
      xml_ = std::make_unique<xml::Reader>(*source_);
      walk_ = std::make_unique<Fb2Walk>(*xml_, Fb2Walk::Pass::kText, &notes_, &out_);
    });
  }

  bool More(std::string& out) override {
    bool more = true;
    Guarded([&] {
      while (out_.Out().size() < 64 * 1024 && (more = walk_->Step())) {
      }
    });
    if (out.empty()) {
      out.swap(out_.Out());  // no copy: the two buffers trade places, and keep their room
    } else {
      out += out_.Out();
    }
    out_.Out().clear();
    return more;
  }

 private:
  template <class F>
  void Guarded(F work) {
    try {
      work();
    } catch (const xml::SyntaxError& e) {
      Damaged(where_, e.what());
    } catch (const zip::ArchiveError& e) {
      Damaged("", e.what());
    }
  }

  Opener open_;
  std::string where_;
  std::map<std::string, std::string> notes_;
  std::unique_ptr<records::Source> source_;
  std::unique_ptr<xml::Reader> xml_;
  Paragraphs out_;
  std::unique_ptr<Fb2Walk> walk_;
};

}  // namespace

std::unique_ptr<BookText::Walker> MakeFb2Walker(Opener open, std::string where) {
  return std::make_unique<Fb2Walker>(std::move(open), std::move(where));
}

}  // namespace books
