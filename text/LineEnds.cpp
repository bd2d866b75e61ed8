/*
 * Pulls blocks from another source, rewrites their line ends into out_ and delivers that in pieces
 * of the size asked for. The last byte read and the open line's count outlive a block, so a CR LF
 * split between two blocks is still seen as one line end.
 */
#include "text/LineEnds.h"

#include <algorithm>
#include <cstring>

namespace line_ends {

LoneLfSource::LoneLfSource(records::Source& in, size_t block)
    : in_(in), in_block_(std::max<size_t>(block, 1)) {}

// Appends bytes that hold no LF, or one LF, following the engine's count of the open line.
void LoneLfSource::Put(const char* data, size_t size) {
  if (size == 0) return;
  out_.insert(out_.end(), data, data + size);
  for (size_t i = 0; i < size; ++i) {
    ++lineLength_;
    // A CR LF closes the line only when something stands before it: "a\r\n" counts 3 and resets to
    // 0, a bare "\r\n" leaves 2 open.
    if (data[i] == '\n' && lastPut_ == '\r' && lineLength_ >= 3) lineLength_ = 0;
    lastPut_ = data[i];
  }
}

size_t LoneLfSource::Read(char* buffer, size_t size) {
  while (delivered_ == out_.size()) {
    out_.clear();
    delivered_ = 0;
    size_t got = in_.Read(in_block_.data(), in_block_.size());
    if (got == 0) return 0;
    const char* p = in_block_.data();
    const char* end = p + got;
    while (p < end) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* runEnd = lf ? lf : end;
      if (runEnd > p) {  // no LF inside: the engine's line only grows
        out_.insert(out_.end(), p, runEnd);
        lineLength_ += static_cast<uint64_t>(runEnd - p);
        lastPut_ = previous_ = runEnd[-1];
      }
      p = runEnd;
      if (!lf) break;
      // The CR has already gone out with the run before, so the LF alone completes the pair.
      if (previous_ == '\r')
        Put("\n", 1);
      else if (lineLength_ == 0)
        Put(" \r\n", 3);
      else
        Put("\r\n", 2);
      previous_ = '\n';
      ++p;
    }
  }
  size_t n = std::min(size, out_.size() - delivered_);
  std::memcpy(buffer, out_.data() + delivered_, n);
  delivered_ += n;
  return n;
}

}  // namespace line_ends
