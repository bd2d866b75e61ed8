// What the book readers share inside books/: the walk that each kind of book implements, and the
// streams that a book's documents are read from (a file's bytes in order, an archive's entry).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/ZipEntries.h"
#include "books/Book.h"
#include "books/XmlReader.h"
#include "engine/Records.h"

namespace books {

class BookText::Walker {
 public:
  virtual ~Walker() = default;
  // Appends more of the book's text to out; false once the book has ended.
  virtual bool More(std::string& out) = 0;
};

// The input's bytes from its start.
class InputSource : public records::Source {
 public:
  explicit InputSource(zip::Input& input) : input_(input) {}
  size_t Read(char* buffer, size_t size) override;

 private:
  zip::Input& input_;
  uint64_t at_ = 0;
};

// One entry of an archive, inflated.
class EntrySource : public records::Source {
 public:
  EntrySource(zip::Input& input, const zip::Entry& entry) : reader_(input, entry) {}
  size_t Read(char* buffer, size_t size) override { return reader_.Read(buffer, size); }

 private:
  zip::EntryReader reader_;
};

using Opener = std::function<std::unique_ptr<records::Source>()>;

// where: how a fault's place is named before its line ("" for a plain file, else the entry).
std::unique_ptr<BookText::Walker> MakeFb2Walker(Opener open, std::string where);
std::unique_ptr<BookText::Walker> MakeEpubWalker(zip::Input& input, std::vector<zip::Entry> entries);

// One event of a walk that passes over whole subtrees: starts, ends and texts go to the walk
// (its Start, End and Text), but inside a subtree it skips, where skip counts the levels, the
// subtree's root included, and the root's role is dropped (roles.pop_back()) once it ends. False
// at the document's end.
template <class Walk, class Roles>
bool StepSkipping(xml::Reader& xml, size_t& skip, Roles& roles, Walk& walk) {
  switch (xml.Next()) {
    case xml::Reader::Event::kStart:
      if (skip) {
        ++skip;
      } else {
        walk.Start();
      }
      return true;
    case xml::Reader::Event::kEnd:
      if (skip) {
        if (--skip == 0) roles.pop_back();
      } else {
        walk.End();
      }
      return true;
    case xml::Reader::Event::kText:
      if (!skip) walk.Text(xml.Text());
      return true;
    case xml::Reader::Event::kDone:
      return false;
  }
  return false;
}

// A reader's or an archive's fault as the book's: damaged, named by where it happened.
[[noreturn]] void Damaged(const std::string& where, const std::string& what);

// Text with its blanks collapsed and trimmed, as a paragraph's.
std::string Collapsed(std::string_view text);

// A blank-separated attribute value holds this word (epub:type="footnote endnote").
bool HoldsWord(const std::string* value, std::string_view word);

}  // namespace books
