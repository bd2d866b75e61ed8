// The player's code page, Windows-1251: one byte per character, Cyrillic in the upper half.
// The one table of the project, for the window and the console converter alike.
#pragma once

namespace codepage {

// The 1251 byte of a Unicode code point, or -1 when the code page has none.
int To1251(char32_t c);

}  // namespace codepage
