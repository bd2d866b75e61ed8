// Texts written in UTF-8, brought to the player's code page on their way into the record engine,
// so that a record of N characters is N bytes on the player. Plain C++.
#pragma once

#include "Records.h"
#include "Utf8To1251.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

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

// The window's recoding stage: the shared decoder, its faults worded as RecodeError.
class Utf8To1251 : public codepage::Utf8To1251 {
 public:
  explicit Utf8To1251(records::Source& in, size_t block = 64 * 1024);
};

}  // namespace recode
