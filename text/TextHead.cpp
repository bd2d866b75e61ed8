#include "text/TextHead.h"

#include <algorithm>
#include <cstring>

namespace codepage {

// One byte more than the head tells whether the head is the whole text; it is handed out with it.
TextHead::TextHead(std::unique_ptr<records::Source> in, size_t size, bool patient)
    : in_(std::move(in)), head_(size + 1) {
  size_t got = 0;
  bool ended = false;
  while (got < head_.size()) {
    const size_t n = in_->Read(head_.data() + got, head_.size() - got);
    ended = n == 0;
    got += n;
    if (ended || !patient) break;
  }
  whole_ = got < head_.size() && (patient || ended);
  kept_ = std::min(got, size);
  head_.resize(got);
}

size_t TextHead::Read(char* buffer, size_t size) {
  if (given_ < head_.size()) {
    const size_t n = std::min(size, head_.size() - given_);
    std::memcpy(buffer, head_.data() + given_, n);
    given_ += n;
    return n;
  }
  return in_->Read(buffer, size);
}

}  // namespace codepage
