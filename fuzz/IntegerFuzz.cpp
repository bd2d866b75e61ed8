// The N box's number reading against a reference written from its rule: blanks or tabs, one
// optional sign, an optional base prefix ($ or 0x/0X hexadecimal, & octal, % binary), at least
// one digit of that base and nothing else, within the 32-bit signed range.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "text/Integer.h"

namespace {

std::optional<int64_t> Reference(const std::string& s) {
  size_t i = s.find_first_not_of(" \t");
  if (i == std::string::npos) return std::nullopt;
  int sign = 1;
  if (s[i] == '+' || s[i] == '-') sign = s[i++] == '-' ? -1 : 1;
  int base = 10;
  if (s.compare(i, 1, "$") == 0) base = 16, i += 1;
  else if (s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0) base = 16, i += 2;
  else if (s.compare(i, 1, "&") == 0) base = 8, i += 1;
  else if (s.compare(i, 1, "%") == 0) base = 2, i += 1;
  const std::string digits = std::string("0123456789abcdef").substr(0, base);
  if (i == s.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    char c = s[i] >= 'A' && s[i] <= 'F' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    size_t d = digits.find(c);
    if (d == std::string::npos) return std::nullopt;
    value = value * base + static_cast<int64_t>(d);
    if (value > (int64_t{1} << 31)) return std::nullopt;  // past the range whatever the sign
  }
  value *= sign;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<int64_t> expected = Reference(text);
  try {
    int32_t got = numbers::ReadInteger(text);
    if (!expected || *expected != got) std::abort();
  } catch (const numbers::InvalidInteger& e) {
    if (expected) std::abort();
    // The message names what was typed (up to a zero byte, where what() ends).
    if (std::string(e.what()).find(text.c_str()) == std::string::npos) std::abort();
  }
  return 0;
}
