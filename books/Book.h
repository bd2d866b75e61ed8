// Books as the player's text: FB2 (plain or zipped) and EPUB, recognised by their content and
// read as a stream of paragraphs (UTF-8, one line each, ended by CR LF) for text/'s decoder and the
// engine. A book is read twice, its notes first, so that a note goes where it is called; only the
// notes are held in memory, and a window of the book.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "archive/ZipEntries.h"
#include "engine/Records.h"

namespace books {

enum class Kind {
  kText,       // no book: a text as ever
  kFb2,        // after an optional byte order mark and blanks, <?xml and a FictionBook root
  kZippedFb2,  // a ZIP archive holding an .fb2 (the largest is read)
  kEpub,       // a ZIP archive with META-INF/container.xml
};

// A book that cannot be read, worded for the user (Russian): where it broke (the line, or the
// archive's entry), or that it is protected. The programs put the book's name before it.
class BookError : public std::runtime_error {
 public:
  enum class Reason { kDamaged, kProtected };
  BookError(Reason reason, const std::string& what) : std::runtime_error(what), reason_(reason) {}
  Reason WhatKind() const { return reason_; }

 private:
  Reason reason_;
};

// Whether a text's first bytes, so far, are a book's: for a stream that cannot be read twice,
// read until the answer is known (a text is known at once, a book within its prolog). whole:
// the head is all there is.
enum class Sniff { kText, kBook, kUndecided };
Sniff SniffHead(std::string_view head, bool whole);

// What the bytes are. A ZIP archive that holds no book, or one cut short, is a damaged book
// (BookError): no text begins with a ZIP archive's signature.
Kind Recognise(zip::Input& input);

// The book's paragraphs: the head (authors, title, a blank row), then the text with its notes
// inline. Throws BookError, from the constructor (which reads the notes, and so the whole book
// once: a damaged book is refused before anything is delivered) or from Read.
class BookText : public records::Source {
 public:
  BookText(zip::Input& input, Kind kind);
  ~BookText() override;
  size_t Read(char* buffer, size_t size) override;

  class Walker;  // one book's reading, of its kind

 private:
  std::unique_ptr<Walker> walker_;
  std::string pending_;
  size_t at_ = 0;
};

}  // namespace books
