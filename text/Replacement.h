// What the player gets in place of a character that Windows-1251 lacks, when the user lets such
// characters be replaced rather than stop the conversion: one rule for the window and the console
// converter, from Unicode's data (scripts/make-replacement-table).
#pragma once

#include <string_view>

namespace codepage {

// The 1251 bytes that stand for c, a character that 1251 has no byte for:
//   nothing for a combining or enclosing mark (Mn, Me) or a format character (Cf: zero-width
//   spaces and joiners, marks of direction, a byte order mark inside a text);
//   its compatibility decomposition (NFKD) without its marks, when 1251 holds all of it
//   (é gives "e", ﬁ "fi", an en space " ", a full-width Ａ "A");
//   "-" for U+2010, U+2011, U+2012 and U+2212;
//   "?" for everything else.
// For a character that 1251 has, the answer means nothing: ask To1251 first.
std::string_view Replacement(char32_t c);

}  // namespace codepage
