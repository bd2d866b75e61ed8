#include "books/Paragraphs.h"

#include "text/ByteWords.h"

namespace books {

namespace {

// Whether eight bytes inside a run of words go on with it whole: no blank but single spaces, none
// of them the last byte (whose follower is the next word's), and no C2, which may begin a soft
// hyphen.
bool GoesOn(uint64_t w) {
  using namespace byte_words;
  const uint64_t spaces = Equal(w, ' ');
  return !Controls(w) && !Equal(w, 0xC2) && !(spaces & (spaces << 8)) && !(spaces >> 63);
}

}  // namespace

void Paragraphs::Open() {
  if (open_) {
    if (blank_) out_ += ' ';
  } else {
    if (written_ && joined_) out_ += ' ';
    if (written_ && blankRow_ && !joined_) out_ += " \r\n";
    blankRow_ = false;
    open_ = true;
  }
  blank_ = false;
}

// Text comes from XML, whose only characters below the space are tab, LF and CR: every byte up
// to 0x20 is a blank.
void Paragraphs::Text(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  auto softHyphen = [&](size_t at) { return p[at] == 0xC2 && at + 1 < n && p[at + 1] == 0xAD; };
  size_t i = 0;
  while (i < n) {
    if (p[i] <= 0x20) {
      blank_ = open_;
      do ++i;
      while (i < n && p[i] <= 0x20);
      continue;
    }
    if (softHyphen(i)) {
      i += 2;
      continue;
    }
    // A run of words with single spaces between them, written at once.
    const size_t start = i++;
    while (i < n) {
      if (i + 8 <= n && GoesOn(byte_words::Load(p + i))) {
        i += 8;
        continue;
      }
      if (p[i] > 0x20) {
        if (softHyphen(i)) break;
        ++i;
      } else if (p[i] == ' ' && i + 1 < n && p[i + 1] > 0x20 && !softHyphen(i + 1)) {
        i += 2;
      } else {
        break;
      }
    }
    Open();
    out_.append(utf8.data() + start, i - start);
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
