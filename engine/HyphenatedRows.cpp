// Hyphenated rows: word wrap that also breaks a Russian word at one of its hyphenation points, or
// a compound after its "-". A row's end depends on the whole run of non-spaces that holds the
// byte just past its window (a "-" anywhere in it makes a compound), so the open line is kept from
// a little before its open row (the letters a pattern reaches back to) until each row is settled;
// finished rows go to the batch as in word wrap. Memory: the open row's N + 1 bytes and the run
// after them, up to kHyphenRunReach bytes.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/Hyphenation.h"
#include "engine/Kernels.h"
#include "engine/Records.h"

namespace records {

namespace {

using hyphenation::IsLetter;

// How far before its open row a word is looked at: the letters that a pattern may reach back to,
// and a whole word that the cache can take (one that holds a point past the row's start and began
// this near it). The open line keeps them.
constexpr size_t kLookBack = hyphenation::kCachedLetters;
static_assert(kLookBack >= hyphenation::kReach, "a break's letters are looked at");
constexpr size_t kHistory = kLookBack + 1;
static_assert(kHyphenRunReach > kLookBack, "the words past a row lie within what a row waits for");
// How far the open row may move into line_ before the bytes before it are let go.
constexpr size_t kCompactAt = 64 * 1024;

enum class Kind { kWait, kLast, kRow, kHyphenRow };
struct Decision {
  Kind kind;
  size_t stop;  // the row's last byte + 1 (before its "-" when hyphenated)
  size_t next;  // the next row's start
};

bool LetterAt(const unsigned char* line, size_t i) { return IsLetter(line[i]); }

}  // namespace

void RecordWriter::FeedHyphenated(const char* p, const char* end) {
  if (heldCr_ && p < end) {
    heldCr_ = false;
    if (*p == '\n' && lineDropped_ + line_.size() > 0) {  // a byte precedes the CR: the line is complete
      ++p;
      TakeHyphenated(p, p, true);
    } else {
      TakeHyphenated("\r", "\r" + 1, false);
    }
  }
  while (p < end) {
    const char* cr = kernels::Words::ScanCr(p, end);
    if (!cr) {
      TakeHyphenated(p, end, false);
      break;
    }
    if (cr + 1 == end) {  // its LF, if any, comes with the next block
      TakeHyphenated(p, cr, false);
      heldCr_ = true;
      break;
    }
    if (cr[1] == '\n' && (cr > p || lineDropped_ + line_.size() > 0)) {
      TakeHyphenated(p, cr, true);
      p = cr + 2;
    } else {
      TakeHyphenated(p, cr + 1, false);
      p = cr + 1;
    }
  }
  if (used_ > capacity_) Flush();
}

// The end of the text: a held CR is a letter of the line, which is the tail.
void RecordWriter::FinishHyphenated() {
  if (heldCr_) {
    heldCr_ = false;
    line_.push_back('\r');
  }
  SettleHyphenated(true, true);
}

void RecordWriter::TakeHyphenated(const char* p, const char* end, bool lineEnds) {
  line_.append(p, end);
  SettleHyphenated(lineEnds, false);
}

// Writes every row of the open line that can be settled; lineEnds: the line is complete (tail:
// it is the text's tail, whose last row is not padded).
void RecordWriter::SettleHyphenated(bool lineEnds, bool tail) {
  const size_t n = n_;
  const auto* line = reinterpret_cast<const unsigned char*>(line_.data());
  const size_t size = line_.size();
  // Whether line_ starts at the line's first byte: a word there starts with it.
  const bool fromLineStart = lineDropped_ == 0;
  for (;;) {
    const size_t s = rowAt_;
    Decision d{Kind::kWait, 0, 0};
    if (size - s <= n) {
      d.kind = lineEnds ? Kind::kLast : Kind::kWait;
    } else if (line[s + n] == ' ') {
      d = {Kind::kRow, s + n, s + n + 1};
    } else {
      const char* const text = line_.data();
      const char* const space = kernels::Words::LastSpace(text + s + 1, text + s + n);
      const size_t runStart = space ? static_cast<size_t>(space - text) + 1 : s;
      // The run as far as it is looked at: to its space, the line's end or the reach.
      const size_t reach = s + n + 1 + kHyphenRunReach;
      const size_t seen = std::min(size, reach);
      size_t runEnd = s + n + 1;
      while (runEnd < seen && line[runEnd] != ' ') ++runEnd;
      const bool runKnown = runEnd < seen || lineEnds || size >= reach;
      // A compound: a "-" between two letters, the letter after it looked at.
      size_t lastHyphen = 0;  // the last place after a "-" that fits the row, 0: none
      bool compound = false;
      for (size_t h = runStart + 1; h + 1 < runEnd; ++h) {
        if (line[h] != '-') continue;
        if (LetterAt(line, h - 1) && LetterAt(line, h + 1)) {
          compound = true;
          if (h + 1 - s <= n) lastHyphen = h + 1;
          else break;
        }
      }
      // Word wrap's rule, where no candidate fits: the last space, or N bytes.
      const Decision wrapped = runStart > s ? Decision{Kind::kRow, runStart - 1, runStart} : Decision{Kind::kRow, s + n, s + n};
      if (compound) {
        d = lastHyphen ? Decision{Kind::kRow, lastHyphen, lastHyphen} : wrapped;
      } else if (!runKnown) {
        d.kind = Kind::kWait;
      } else {
        // The words of the run up to byte s + N - 1, the last first: the last point that fits
        // wins. Only points past s count, and a break's value depends on the letters within
        // kReach of it: a word is looked at from kLookBack before s to kLookBack past s + N - 1.
        size_t best = 0;
        const size_t lastPoint = s + n - 1;  // a point here leaves N - 1 bytes and the "-"
        const size_t floor = s > kLookBack ? s - kLookBack : 0;
        const size_t ceiling = std::min(runEnd, lastPoint + kLookBack + 1);
        for (size_t i = lastPoint + 1; i > runStart && i > s + 1 && !best;) {
          if (!LetterAt(line, i - 1)) {
            --i;
            continue;
          }
          size_t from = i - 1;
          while (from > floor && LetterAt(line, from - 1)) --from;
          size_t to = i;
          while (to < ceiling && LetterAt(line, to)) ++to;
          // Whether the word starts at from and ends at to, or goes on past what is looked at.
          const bool starts = from > 0 ? !LetterAt(line, from - 1) : fromLineStart;
          const bool ends = to < runEnd ? !LetterAt(line, to) : runEnd < seen || lineEnds;
          const size_t low = std::max(from, s + 1) - from, high = std::min(to, lastPoint + 1) - from;  // k - from
          if (starts && ends && to - from <= hyphenation::kCachedLetters) {
            uint32_t fit = hyphenation::CachedBreaks(breakCache_, line + from, to - from);
            fit &= (high >= 32 ? ~0u : (1u << high) - 1) & ~((1u << low) - 1);
            if (fit) best = from + static_cast<size_t>(31 - __builtin_clz(fit));
          } else {
            breaks_.resize(to - from);
            hyphenation::Breaks(line + from, to - from, starts, ends, breaks_.data());
            for (size_t k = high; k-- > low;)
              if (breaks_[k]) {
                best = from + k;
                break;
              }
          }
          i = from;
        }
        d = best ? Decision{Kind::kHyphenRow, best, best} : wrapped;
      }
    }
    if (d.kind == Kind::kWait) break;
    if (d.kind == Kind::kLast) {
      const size_t rest = size - s;
      if (rest > 0) {
        Put(line_.data() + s, rest);
        if (!tail) EmitSpaces(n - rest);
      }
      line_.clear();
      rowAt_ = 0;
      lineDropped_ = 0;
      return;
    }
    const size_t row = d.stop - s;
    Put(line_.data() + s, row);
    if (d.kind == Kind::kHyphenRow) {
      Put("-", 1);
      EmitSpaces(n - row - 1);
    } else {
      EmitSpaces(n - row);
    }
    rowAt_ = d.next;
  }
  if (rowAt_ > kCompactAt) {
    const size_t drop = rowAt_ - kHistory;
    line_.erase(0, drop);
    lineDropped_ += drop;
    rowAt_ -= drop;
  }
}

}  // namespace records
