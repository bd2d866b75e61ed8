// Which encoding a reader's text comes in, told from its head, so that the converters can ask
// (the window) or warn (quorlane-cli) before the player gets garbage.
#pragma once

#include "text/Encoding.h"

#include <string_view>

namespace codepage {

// head is the text's first bytes (up to kHeadSize); whole says that it is all of the text.
//   A byte order mark: EF BB BF UTF-8, FF FE UTF-16 (LE), FE FF UTF-16 (BE).
//   UTF-16 without one where its bytes leave no doubt: every code unit a character of text
//   (ASCII, Latin-1, Cyrillic, the typographic signs) and at least half of them with the high
//   byte 00 or 04, which no single-byte text holds.
//   Valid UTF-8 with at least one character of two bytes or more (LooksLikeUtf8).
//   Otherwise a single-byte page: Windows-1251 when no byte is above 7F, else the page under
//   which the head reads most like Russian by its letter pairs (1251, KOI8-R, CP866,
//   ISO-8859-5), 1251 where none reads better. MacCyrillic is never found: only named.
Encoding Detect(std::string_view head, bool whole);

}  // namespace codepage
