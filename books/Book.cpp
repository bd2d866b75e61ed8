/*
 * Sorts an input by its bytes into plain text, FB2, zipped FB2 or EPUB, and delivers a book as one
 * stream of text. Recognise takes the head, asks SniffHead about XML and the archive's directory
 * about a ZIP; its answer is the Kind that BookText is built with. BookText picks the walker for
 * that kind, and Read hands out what the walker's More appends. Archive faults met while the
 * directory is read leave as BookError, through Damaged.
 */
#include "books/Book.h"

#include <algorithm>
#include <cstring>

#include "books/BookParts.h"
#include "books/Paragraphs.h"

namespace books {

namespace {

constexpr size_t kHead = 4096;

bool EndsWithFb2(const std::string& name) {
  // A shorter name would make the subtraction below wrap round, and substr would throw.
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return end == ".fb2";
}

// The head as ASCII: a UTF-16 document's zero bytes left out, so that its markup reads alike.
std::string AsciiHead(std::string head) {
  if (head.size() >= 2 && ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF'))) {
    head.erase(0, 2);
    // In UTF-16 little-endian the bytes 3C 00 3F 00 become "<?"; big-endian 00 3C 00 3F gives the
    // same, so the two orders need no separate handling.
    head.erase(std::remove(head.begin(), head.end(), '\0'), head.end());
  } else if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    head.erase(0, 3);
  }
  return head;
}

}  // namespace

// After blanks, <?xml; then, past declarations, comments and a DOCTYPE, a FictionBook root.
Sniff SniffHead(std::string_view raw, bool whole) {
  // What a question still open comes to: undecided while more bytes may follow, plain text once
  // the head is all there is.
  const Sniff more = whole ? Sniff::kText : Sniff::kUndecided;
  const std::string_view zip = "PK\x03\x04";
  if (raw.substr(0, 4) == zip) return Sniff::kBook;
  // The signature's first one to three bytes leave the answer open, and so does an empty head.
  if (raw.size() < 4 && zip.substr(0, raw.size()) == raw) return more;
  if (raw.size() < 2 && !whole) return more;  // perhaps a byte order mark
  const std::string head = AsciiHead(std::string(raw));
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t at = 0;
  while (at < head.size() && blank(head[at])) ++at;
  const std::string_view rest = std::string_view(head).substr(at);
  if (rest.size() < 5) return std::string_view("<?xml").substr(0, rest.size()) == rest ? more : Sniff::kText;
  if (rest.substr(0, 5) != "<?xml") return Sniff::kText;
  while (at < head.size()) {
    while (at < head.size() && blank(head[at])) ++at;
    size_t past = std::string::npos;
    if (head.compare(at, 2, "<?") == 0) {
      past = head.find("?>", at);
      if (past != std::string::npos) past += 2;
    } else if (head.compare(at, 4, "<!--") == 0) {
      past = head.find("-->", at);
      if (past != std::string::npos) past += 3;
    } else if (head.compare(at, 2, "<!") == 0) {
      past = head.find('>', at);
      if (past != std::string::npos) past += 1;
    } else if (head.compare(at, 1, "<") == 0) {
      size_t end = at + 1;
      while (end < head.size() && !blank(head[end]) && head[end] != '>' && head[end] != '/') ++end;
      // The name may go on past the head: "<Fiction" cut here settles nothing.
      if (end == head.size()) return more;
      std::string name = head.substr(at + 1, end - at - 1);
      const size_t colon = name.find(':');
      // A prefixed root counts by its local name: "fb:FictionBook" becomes "FictionBook".
      if (colon != std::string::npos) name.erase(0, colon + 1);
      return name == "FictionBook" ? Sniff::kBook : Sniff::kText;
    } else {
      return at == head.size() ? more : Sniff::kText;
    }
    if (past == std::string::npos) return more;
    at = past;
  }
  return more;
}

void Damaged(const std::string& where, const std::string& what) {
  throw BookError(BookError::Reason::kDamaged, xml::Printable(where.empty() ? what : where + ", " + what));
}

std::string Collapsed(std::string_view text) {
  Paragraphs p(true);
  p.Text(text);
  return std::move(p.Out());
}

bool HoldsWord(const std::string* value, std::string_view word) {
  if (!value) return false;
  const std::string& v = *value;
  // A match inside a longer word is passed over and the search goes on: for "note" in "footnote
  // note" the match at 4 follows a "t" and fails, the one at 9 follows a blank and ends the value,
  // so it holds.
  for (size_t at = 0; (at = v.find(word, at)) != std::string::npos; at += word.size()) {
    const bool before = at == 0 || v[at - 1] == ' ';
    const bool after = at + word.size() == v.size() || v[at + word.size()] == ' ';
    if (before && after) return true;
  }
  return false;
}

size_t InputSource::Read(char* buffer, size_t size) {
  const uint64_t left = input_.Size() - at_;
  // The smaller is taken in 64 bits before the cast, so that a large remainder is not cut where
  // size_t is narrower.
  const size_t n = static_cast<size_t>(std::min<uint64_t>(left, size));
  if (n) input_.ReadAt(at_, buffer, n);
  at_ += n;
  return n;
}

Kind Recognise(zip::Input& input) {
  std::string head(static_cast<size_t>(std::min<uint64_t>(input.Size(), kHead)), '\0');
  if (!head.empty()) input.ReadAt(0, head.data(), head.size());
  if (head.compare(0, 4, "PK\x03\x04") == 0 || (input.Size() >= 22 && zip::LooksLikeZip(input))) {
    std::vector<zip::Entry> entries;
    try {
      entries = zip::ReadDirectory(input);
    } catch (const zip::ArchiveError& e) {
      Damaged("", e.what());
    }
    if (zip::Find(entries, "META-INF/container.xml")) return Kind::kEpub;
    for (const zip::Entry& e : entries)
      if (EndsWithFb2(e.name)) return Kind::kZippedFb2;
    Damaged("", "в архиве нет книги: ни файла .fb2, ни EPUB");
  }
  // With whole set, SniffHead answers kText for whatever is unsettled, never kUndecided.
  return SniffHead(head, true) == Sniff::kBook ? Kind::kFb2 : Kind::kText;
}

BookText::BookText(zip::Input& input, Kind kind) {
  switch (kind) {
    case Kind::kText:
      throw std::invalid_argument("BookText: no book");
    case Kind::kFb2:
      walker_ = MakeFb2Walker([&input] { return std::make_unique<InputSource>(input); }, "");
      break;
    case Kind::kZippedFb2: {
      std::vector<zip::Entry> entries;
      try {
        entries = zip::ReadDirectory(input);
      } catch (const zip::ArchiveError& e) {
        Damaged("", e.what());
      }
      const zip::Entry* largest = nullptr;
      // Only a strictly larger entry replaces the chosen one: of two equal in size the directory's
      // first stays.
      for (const zip::Entry& e : entries)
        if (EndsWithFb2(e.name) && (!largest || e.size > largest->size)) largest = &e;
      if (!largest) Damaged("", "в архиве нет книги: ни файла .fb2, ни EPUB");
      // Copied, since entries ends with this block while the opener keeps its entry for later
      // openings. The input is held by reference and must outlive the BookText.
      const zip::Entry entry = *largest;
      walker_ = MakeFb2Walker([&input, entry] { return std::make_unique<EntrySource>(input, entry); },
                              "файл «" + entry.name + "» в архиве");
      break;
    }
    case Kind::kEpub: {
      std::vector<zip::Entry> entries;
      try {
        entries = zip::ReadDirectory(input);
        walker_ = MakeEpubWalker(input, std::move(entries));
      } catch (const zip::ArchiveError& e) {
        Damaged("", e.what());
      }
      break;
    }
  }
}

// Defined here, where Walker is complete: the header only declares it, and unique_ptr needs the
// whole type to delete it.
BookText::~BookText() = default;

size_t BookText::Read(char* buffer, size_t size) {
  // A loop, since More may append nothing and still have text to come. Once it returns false the
  // walker is dropped, but what it appended last is still delivered before the end is reported.
  while (at_ == pending_.size()) {
    pending_.clear();
    at_ = 0;
    if (!walker_) return 0;
    if (!walker_->More(pending_)) walker_.reset();
  }
  const size_t n = std::min(size, pending_.size() - at_);
  std::memcpy(buffer, pending_.data() + at_, n);
  at_ += n;
  return n;
}

}  // namespace books
