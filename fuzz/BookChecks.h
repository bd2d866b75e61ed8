// What any book's text must be, whatever the book: valid UTF-8 lines, each ended by CR LF, none
// with a blank at either end but the blank row (one space), which is never first, last or
// doubled; and a refusal is a BookError with a message fit for a console.
#pragma once

#include <cstdlib>
#include <string>

#include "books/Book.h"
#include "text/Utf8To1251.h"

inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline void CheckMessage(const std::string& message) {
  Check(!message.empty());
  for (unsigned char c : message) Check(c >= 0x20);
}

inline void CheckBookText(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t at = 0; at < text.size();) {
    char32_t c;
    const int length = codepage::DecodeUtf8(p + at, text.size() - at, c);
    Check(length > 0);
    Check(c != 0xAD);  // soft hyphens are dropped
    at += static_cast<size_t>(length);
  }
  size_t start = 0;
  bool previousBlank = true;  // nothing before: a blank row may not come first
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    Check(end != std::string::npos);
    const std::string line = text.substr(start, end - start);
    Check(!line.empty());
    Check(line.find('\r') == std::string::npos && line.find('\n') == std::string::npos &&
          line.find('\t') == std::string::npos);
    const bool blank = line == " ";
    Check(!(blank && previousBlank));
    if (!blank) Check(line.front() != ' ' && line.back() != ' ' && line.find("  ") == std::string::npos);
    previousBlank = blank;
    start = end + 2;
  }
  Check(!(previousBlank && !text.empty()));  // nor last
}

// Reads the book whole, in pieces, and checks what it gives or how it is refused.
inline void ReadBook(zip::Input& input) {
  try {
    const books::Kind kind = books::Recognise(input);
    if (kind == books::Kind::kText) return;
    books::BookText book(input, kind);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = book.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    CheckBookText(text);
  } catch (const books::BookError& e) {
    CheckMessage(e.what());
  }
}
