// How a book's text becomes the player's lines: each paragraph one line (UTF-8, ended by CR LF),
// so that the padding or the word wrap takes it as it takes a line of a text. Inside a paragraph
// every run of blanks, tabs and line ends is one blank, the leading and trailing ones are dropped,
// and so are soft hyphens; a paragraph left empty is none. A blank row (one space, which the
// engine pads to a row of N blanks) is never written first, never last, never twice in a row.
#pragma once

#include <string>
#include <string_view>

namespace books {

class Paragraphs {
 public:
  // joined: a note's text, its paragraphs joined by one blank on a single line without an end;
  // blank rows mean nothing there.
  explicit Paragraphs(bool joined = false) : joined_(joined) {}

  // Text of the open paragraph; the first character that is no blank opens one.
  void Text(std::string_view utf8);
  // Ends the open paragraph, if it has any text.
  void End();
  // A blank row before the next paragraph, if there is one and something stands before it.
  void BlankRow();

  // What is finished so far; the caller takes it away (clears it) as it likes.
  std::string& Out() { return out_; }
  bool Open() const { return open_; }

 private:
  void Open();

  bool joined_;
  bool open_ = false;          // a paragraph has text
  bool blank_ = false;         // a blank seen after its text, not yet written
  bool written_ = false;       // a paragraph stands before
  bool blankRow_ = false;      // a blank row asked for since the last paragraph
  std::string out_;
};

}  // namespace books
