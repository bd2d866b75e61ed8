// A text's head, read before the text is converted so that its encoding can be told, and then
// handed out again in front of the rest: a pipe cannot be read twice.
#pragma once

#include "engine/Records.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace codepage {

class TextHead : public records::Source {
 public:
  // Reads up to size bytes of in at once: patient, until it has them or the text ends (a pipe's
  // writer is waited for); otherwise what one read gives, so that a text that comes slowly is
  // not held up for a head that is only looked at.
  TextHead(std::unique_ptr<records::Source> in, size_t size, bool patient = true);
  std::string_view Head() const { return {head_.data(), kept_}; }
  // The head is all of the text.
  bool Whole() const { return whole_; }
  // The head first, then the rest of the text as in gives it.
  size_t Read(char* buffer, size_t size) override;

 private:
  std::unique_ptr<records::Source> in_;
  std::vector<char> head_;
  size_t kept_ = 0;
  size_t given_ = 0;
  bool whole_ = false;
};

}  // namespace codepage
