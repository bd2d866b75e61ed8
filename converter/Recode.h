// Texts written in UTF-8, brought to the player's code page on their way into the record engine,
// so that a record of N characters is N bytes on the player. Plain C++.
#pragma once

#include "Records.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace recode {

// How much of a text's beginning tells whether it is UTF-8.
constexpr size_t kHeadSize = 64 * 1024;

// Whether a text is taken for UTF-8: it begins with the byte order mark, or its head is valid
// UTF-8 holding at least one character of two bytes or more. head is the text's first bytes (up
// to kHeadSize); whole says that it is all of the text. A character cut by the end of a head
// that is not the whole text is left out, not counted against it.
bool LooksLikeUtf8(std::string_view head, bool whole);

// A character that the code page cannot hold, or bytes that are not UTF-8; worded for the user,
// naming the line (lines counted by their LF, from 1).
class RecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads UTF-8 from another source and delivers it in Windows-1251, with a byte order mark at the
// very start dropped. Memory stays at one block whatever the text's size.
class Utf8To1251 : public records::Source {
 public:
  explicit Utf8To1251(records::Source& in, size_t block = 64 * 1024);
  size_t Read(char* buffer, size_t size) override;
  // Bytes of the UTF-8 input behind everything delivered so far.
  uint64_t Consumed() const { return offset_ + at_; }

 private:
  bool Refill();
  [[noreturn]] void Invalid(size_t length) const;

  records::Source& in_;
  std::vector<char> block_;
  size_t at_ = 0;        // next unconverted byte of block_
  size_t end_ = 0;       // end of the bytes read into block_
  uint64_t offset_ = 0;  // input offset of block_[0]
  uint64_t line_ = 1;
  bool ended_ = false;
  bool started_ = false;
};

}  // namespace recode
