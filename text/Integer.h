// Whole numbers typed by the user, read the way the platform's standard conversion reads them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace numbers {

// The text is not a whole number; the message names the text.
class InvalidInteger : public std::runtime_error {
 public:
  explicit InvalidInteger(std::string_view text);
};

// Leading blanks or tabs, one optional sign, an optional base prefix ("$" or "0x"/"0X" for
// hexadecimal, "&" for octal, "%" for binary), then at least one digit of that base and nothing
// else. The value must lie in the 32-bit signed range. Anything else throws InvalidInteger.
int32_t ReadInteger(std::string_view text);

}  // namespace numbers
