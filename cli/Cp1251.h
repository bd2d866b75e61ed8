// Texts written in UTF-8 are brought to the player's code page 1251 before they are padded, so that
// every player character counts as one byte. A character that 1251 cannot hold, or bytes that are
// not UTF-8, stop the run with an error naming the place: the text is never changed silently.
#pragma once

#include <stdexcept>
#include <string>

#include "CodePage.h"
#include "Records.h"
#include "Utf8To1251.h"

namespace cli {

// Text that cannot be brought to 1251, worded for the user (file, byte offset, character).
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The 1251 byte of a Unicode code point, or -1 when the code page has none.
using codepage::To1251;

// --from-utf8: the shared decoder, its faults worded as EncodingError naming the file. Offsets
// count bytes of the UTF-8 input.
class Utf8To1251 : public codepage::Utf8To1251 {
 public:
  Utf8To1251(records::Source& in, std::string name, size_t block = 1 << 20);
};

}  // namespace cli
