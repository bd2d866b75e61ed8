#include "books/Paragraphs.h"

namespace books {

namespace {

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void Paragraphs::Open(size_t reserve) {
  if (open_) {
    if (blank_) out_ += ' ';
  } else {
    if (written_ && joined_) out_ += ' ';
    if (written_ && blankRow_ && !joined_) out_ += " \r\n";
    blankRow_ = false;
    open_ = true;
  }
  blank_ = false;
  out_.reserve(out_.size() + reserve);
}

void Paragraphs::Text(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t size = utf8.size();
  size_t i = 0;
  while (i < size) {
    if (IsBlank(p[i])) {
      blank_ = open_;
      while (i < size && IsBlank(p[i])) ++i;
      continue;
    }
    // A run of characters that are no blanks, written at once; soft hyphens (C2 AD) left out.
    const size_t start = i;
    while (i < size && !IsBlank(p[i]) && !(p[i] == 0xC2 && i + 1 < size && p[i + 1] == 0xAD)) ++i;
    if (i > start) {
      Open(i - start);
      out_.append(utf8.data() + start, i - start);
    }
    if (i < size && p[i] == 0xC2 && i + 1 < size && p[i + 1] == 0xAD) i += 2;
  }
}

void Paragraphs::End() {
  if (!open_) return;
  if (!joined_) out_ += "\r\n";
  open_ = false;
  blank_ = false;
  written_ = true;
}

void Paragraphs::BlankRow() {
  End();
  blankRow_ = true;
}

}  // namespace books
