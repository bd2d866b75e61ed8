#include "text/LineJoiner.h"

#include "text/CodePage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace paragraphs {

namespace {

bool Blank(unsigned char b) { return b == ' ' || b == '\t'; }

// What a byte is to the joining: 0 an ordinary byte, 1 a blank, 2 CR or LF.
const std::array<unsigned char, 256>& Kinds() {
  static const std::array<unsigned char, 256> kinds = [] {
    std::array<unsigned char, 256> k{};
    k[' '] = k['\t'] = 1;
    k['\r'] = k['\n'] = 2;
    return k;
  }();
  return kinds;
}

// The 1251 bytes that are letters: Latin and every Cyrillic letter the page holds.
bool Letter(unsigned char b) {
  static const std::array<bool, 256> letters = [] {
    std::array<bool, 256> l{};
    for (int c = 'A'; c <= 'Z'; ++c) l[c] = l[c + 32] = true;
    for (char32_t c = 0x0400; c <= 0x04FF; ++c)
      if (const int byte = codepage::To1251(c); byte >= 0) l[byte] = true;
    return l;
  }();
  return letters[b];
}

bool Dash(unsigned char b) { return b == '-' || b == 0x96 || b == 0x97; }  // "-", "–", "—" in 1251

}  // namespace

Wrapping Measure(std::string_view head, bool whole) {
  // The lines' lengths as a count of each, those beyond any width a text is wrapped at together:
  // the width and the lines near it are all that is asked of them.
  constexpr size_t kWidest = 132;
  std::array<size_t, kWidest + 2> count{};
  size_t lines = 0;
  bool emptyBetween = false, indented = false, emptySeen = false;
  size_t at = 0;
  while (at < head.size()) {
    const size_t lf = head.find('\n', at);
    if (lf == std::string_view::npos && !whole) break;  // cut by the head's end
    const std::string_view line = head.substr(at, (lf == std::string_view::npos ? head.size() : lf) - at);
    at = lf == std::string_view::npos ? head.size() : lf + 1;
    size_t end = line.size();
    while (end > 0 && (Blank(static_cast<unsigned char>(line[end - 1])) || line[end - 1] == '\r')) --end;
    if (end == 0) {
      emptySeen = true;
      continue;
    }
    if (emptySeen && lines != 0) emptyBetween = true;
    emptySeen = false;
    if (line[0] == '\t' || line.substr(0, 2) == "  ") indented = true;
    ++count[std::min(end, kWidest + 1)];
    ++lines;
  }
  Wrapping w;
  if (lines < 3) return w;
  // W: the length of the line at 95 % of them in the order of their lengths.
  const size_t rank = ((lines - 1) * 95 + 99) / 100;
  size_t below = 0;
  while (below + count[w.width] <= rank) below += count[w.width++];
  w.shortBelow = w.width - w.width / 4;
  size_t near = 0;
  for (size_t n = w.shortBelow; n <= std::min(w.width, kWidest + 1); ++n) near += count[n];
  w.hardWrapped = w.width >= 50 && w.width <= kWidest && 2 * near > lines;
  w.shortEndsParagraph = !emptyBetween && !indented;
  return w;
}

LineJoiner::LineJoiner(records::Source& in, size_t block, std::optional<Wrapping> decided)
    : in_(in), block_(std::max<size_t>(block, 1)), decided_(decided) {
  // A block's lines may come out longer than they went in (" \r\n" for "\n\n"), never more than
  // three times: room for that from the start.
  out_.reserve(3 * std::max(block_.size(), kHeadSize) + kMaxWaitingBlanks);
}

void LineJoiner::Emit(const char* data, size_t size) { out_.insert(out_.end(), data, data + size); }

void LineJoiner::EndOfLine() {
  if (atLineStart_) {
    ++emptyLines_;
  } else {
    blanks_.clear();  // a line's trailing blanks
    previousShort_ = wrapping_.shortEndsParagraph && lineEnd_ < wrapping_.shortBelow;
    previousHyphen_ = last_ == '-' && Letter(beforeLast_);
    atLineStart_ = true;
  }
  column_ = lineEnd_ = leadingBlanks_ = 0;
  indented_ = false;
  last_ = beforeLast_ = 0;
}

void LineJoiner::Content(const unsigned char* data, size_t size) {
  if (atLineStart_) {  // the first byte of a line that is not empty
    const bool starts = !inParagraph_ || emptyLines_ > 0 || indented_ || Dash(data[0]) || previousShort_;
    if (starts && inParagraph_) Emit("\r\n", 2);
    if (starts && emptyLines_ >= 2) Emit(" \r\n", 3);
    if (!starts && !previousHyphen_) Emit(" ", 1);
    inParagraph_ = true;
    emptyLines_ = 0;
    atLineStart_ = false;
  }
  if (!blanks_.empty()) {
    Emit(blanks_.data(), blanks_.size());
    blanks_.clear();
    last_ = ' ';  // "a -" ends in no word
  }
  Emit(reinterpret_cast<const char*>(data), size);
  column_ += size;
  lineEnd_ = column_;
  beforeLast_ = size >= 2 ? data[size - 2] : last_;
  last_ = data[size - 1];
}

void LineJoiner::Join(const char* data, size_t size) {
  static const unsigned char kCr = '\r';
  const auto& kinds = Kinds();
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const auto* const end = p + size;
  while (p < end) {
    if (atLineStart_ && !carriageReturn_) {
      // A whole line in the block, as nearly every line is: settled at once, its bytes put in one
      // piece. It comes to what the bytes one at a time below make of it.
      const auto* lf = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (lf) {
        const unsigned char* first = p;
        const unsigned char* last = lf;
        if (last > first && last[-1] == '\r') --last;  // the CR of CR LF
        while (first < last && Blank(*first)) {
          indented_ = indented_ || *first == '\t' || ++leadingBlanks_ >= 2;
          ++first;
        }
        while (last > first && Blank(last[-1])) --last;
        if (last > first) {
          column_ += static_cast<uint64_t>(first - p);
          Content(first, static_cast<size_t>(last - first));
        }
        EndOfLine();
        p = lf + 1;
        continue;
      }
    }
    const unsigned char b = *p;
    if (carriageReturn_) {
      carriageReturn_ = false;
      if (b != '\n') {
        Content(&kCr, 1);  // a lone CR is a byte of the line
        continue;
      }
    }
    if (b == '\n') {
      EndOfLine();
      ++p;
    } else if (b == '\r') {
      carriageReturn_ = true;
      ++p;
    } else if (Blank(b)) {
      ++column_;
      if (atLineStart_) {
        indented_ = indented_ || b == '\t' || ++leadingBlanks_ >= 2;
      } else {
        if (blanks_.size() == kMaxWaitingBlanks) {
          Emit(blanks_.data(), blanks_.size());
          blanks_.clear();
        }
        blanks_.push_back(static_cast<char>(b));
      }
      ++p;
    } else {  // the bytes up to the next blank or line end go as they are
      const unsigned char* run = p + 1;
      while (run < end && kinds[*run] == 0) ++run;
      Content(p, static_cast<size_t>(run - p));
      p = run;
    }
  }
}

void LineJoiner::Finish() {
  if (carriageReturn_) {
    static const unsigned char kCr = '\r';
    carriageReturn_ = false;
    Content(&kCr, 1);
  }
  if (inParagraph_ && atLineStart_) Emit("\r\n", 2);
}

void LineJoiner::Start() {
  started_ = true;
  std::vector<char> head(kHeadSize);
  size_t got = 0;
  while (got < head.size()) {
    const size_t n = in_.Read(head.data() + got, head.size() - got);
    if (n == 0) break;
    got += n;
  }
  const bool whole = got < head.size();
  wrapping_ = decided_ ? *decided_ : Measure(std::string_view(head.data(), got), whole);
  if (wrapping_.hardWrapped) {
    Join(head.data(), got);
  } else {
    out_.assign(head.data(), head.data() + got);
  }
  if (whole) {
    ended_ = true;
    if (wrapping_.hardWrapped) Finish();
  }
}

size_t LineJoiner::Read(char* buffer, size_t size) {
  if (!started_) Start();
  while (delivered_ == out_.size()) {
    out_.clear();
    delivered_ = 0;
    if (ended_) return 0;
    if (!wrapping_.hardWrapped) return in_.Read(buffer, size);  // passes as it is
    const size_t got = in_.Read(block_.data(), block_.size());
    if (got == 0) {
      ended_ = true;
      Finish();
    } else {
      Join(block_.data(), got);
    }
  }
  const size_t n = std::min(size, out_.size() - delivered_);
  std::memcpy(buffer, out_.data() + delivered_, n);
  delivered_ += n;
  return n;
}

}  // namespace paragraphs
