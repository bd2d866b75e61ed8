// Texts written in UTF-8 are brought to the player's code page 1251 before they are padded, so that
// every player character counts as one byte. A character that 1251 cannot hold, or bytes that are
// not UTF-8, stop the run with an error naming the place: the text is never changed silently.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Records.h"

namespace cli {

// Text that cannot be brought to 1251, worded for the user (file, byte offset, character).
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The 1251 byte of a Unicode code point, or -1 when the code page has none.
using codepage::To1251;

// Reads UTF-8 from another source and delivers it in 1251. A byte order mark at the very start
// is dropped (editors on Windows write one). Offsets in errors count bytes of the UTF-8 input.
class Utf8To1251 : public records::Source {
 public:
  Utf8To1251(records::Source& in, std::string name, size_t block = 1 << 20);
  size_t Read(char* buffer, size_t size) override;

 private:
  bool Refill();
  [[noreturn]] void Invalid(size_t length) const;

  records::Source& in_;
  std::string name_;
  std::vector<char> in_block_;
  size_t at_ = 0;        // next unconverted byte of in_block_
  size_t end_ = 0;       // end of the bytes read into in_block_
  uint64_t offset_ = 0;  // input offset of in_block_[0]
  bool ended_ = false;
  bool started_ = false;
};

}  // namespace cli
