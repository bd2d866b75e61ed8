// Books handed out as plain text are mostly wrapped by hand at 60 to 80 columns; on the player's
// narrower screen every such line would end a row early. This filter joins those lines back
// into the paragraphs they were cut from, each then one line for the padding or the word wrap.
// It works on the decoded text (1251 bytes, lines ended by CR LF or a lone LF).
#pragma once

#include "engine/Records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace paragraphs {

// What a text's head says of its lines. A line's length is its bytes up to its last one that is
// no blank (space or tab), its indent included; an empty line is one of blanks only.
struct Wrapping {
  bool hardWrapped = false;
  size_t width = 0;           // the width it is wrapped at (133 for any width beyond 132)
  size_t shortBelow = 0;      // a line shorter than this ends clearly short of the width
  bool shortEndsParagraph = false;  // the text marks its paragraphs by nothing else
};

// A text is hard-wrapped when the width W, the length that 95 % of its non-empty lines do not
// pass, is from 50 to 132 (a printer's widest line), and more than half of those lines end between W - W/4 and W: a wrap ends a
// line at a word, so a text wrapped at 72 has most lines between 54 and 72, while a text of one
// paragraph a line, or verse, has its lengths spread. When the head holds neither an empty line
// between lines nor an indented one, a line shorter than W - W/4 ends its paragraph.
// whole says that head is all of the text; otherwise its last, cut line is left out.
Wrapping Measure(std::string_view head, bool whole);

// The joining, as a source. Only a hard-wrapped text is changed, from what its first kHeadSize
// bytes show; any other text passes byte for byte. In a hard-wrapped one:
//   a paragraph ends at an empty line, before a line that begins with an indent (two blanks or
//   more, or a tab) or a dash ("-", "–", "—", blanks before it allowed), and, where Measure says
//   so, after a line that ends clearly short;
//   the lines of a paragraph are joined by one blank, their leading and trailing blanks dropped,
//   except that a line ending in a letter and "-" joins the next line's first word directly, the
//   hyphen kept;
//   each paragraph is one line ended by CR LF (the text's last line keeps its missing end); one
//   empty line between paragraphs is dropped, two or more give one line of one blank, a blank
//   row on the player; empty lines at the very end are dropped.
// Memory stays bounded whatever the line length: the blanks of a line wait to see whether a
// byte follows them, but no more than kMaxWaitingBlanks of them (of a longer run at a line's end,
// those before its last kMaxWaitingBlanks or fewer are kept).
class LineJoiner : public records::Source {
 public:
  static constexpr size_t kHeadSize = 64 * 1024;
  static constexpr size_t kMaxWaitingBlanks = 4096;
  // decided stands for what Measure would say of the head, for the tests of the joining itself.
  explicit LineJoiner(records::Source& in, size_t block = 1 << 20, std::optional<Wrapping> decided = {});
  size_t Read(char* buffer, size_t size) override;
  // Known after the first Read.
  const Wrapping& Found() const { return wrapping_; }

 private:
  void Start();
  void Join(const char* data, size_t size);
  void Finish();
  void Emit(const char* data, size_t size);
  void Content(const unsigned char* data, size_t size);
  void EndOfLine();

  records::Source& in_;
  std::vector<char> block_;
  std::vector<char> out_;
  size_t delivered_ = 0;
  bool started_ = false;
  bool ended_ = false;
  std::optional<Wrapping> decided_;
  Wrapping wrapping_;

  // The joining's state across blocks.
  bool atLineStart_ = true;
  bool inParagraph_ = false;  // a paragraph's line has been put and not ended yet
  uint64_t emptyLines_ = 0;   // in a row, before the line being read
  uint64_t column_ = 0;       // bytes of the current line so far
  uint64_t lineEnd_ = 0;      // the current line's length up to its last byte that is no blank
  bool indented_ = false;
  uint64_t leadingBlanks_ = 0;
  bool carriageReturn_ = false;  // a CR waits to see whether LF follows
  std::vector<char> blanks_;     // blanks inside a line, waiting for what follows them
  unsigned char last_ = 0, beforeLast_ = 0;  // the line's last two bytes that are no blanks
  bool previousShort_ = false;
  bool previousHyphen_ = false;
};

}  // namespace paragraphs
