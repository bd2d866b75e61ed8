/*
 * Reads a signed 32-bit number in one pass from left to right: blanks, sign, base prefix, digits.
 * Every refusal throws InvalidInteger with the whole text.
 */
#include "text/Integer.h"

namespace numbers {

InvalidInteger::InvalidInteger(std::string_view text)
    : std::runtime_error("\"" + std::string(text) + "\" is an invalid integer") {}

namespace {
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Not below any base used here, so one comparison refuses both letters like "z" and digits too
  // large for the base, like 8 after "&".
  return 99;
}
}  // namespace

int32_t ReadInteger(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < n) {
    if (text[i] == '$') {
      base = 16, ++i;
    } else if (text[i] == '&') {
      base = 8, ++i;
    } else if (text[i] == '%') {
      base = 2, ++i;
    } else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      base = 16, i += 2;
    }
  }
  // Refuses empty text, a lone sign and a bare prefix such as "$".
  if (i == n) throw InvalidInteger(text);
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t value = 0;
  for (; i < n; ++i) {
    int digit = DigitValue(text[i]);
    if (digit >= base) throw InvalidInteger(text);
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Checked after each digit, so value is at most 2^31 before the next multiplication and cannot
    // overflow 64 bits.
    if (value > limit) throw InvalidInteger(text);
  }
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
}

}  // namespace numbers
