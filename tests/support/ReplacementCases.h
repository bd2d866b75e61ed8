// What stands for a character that Windows-1251 lacks, worked out by hand for every kind of
// character the replacement rule meets (text/Replacement.h): drop a mark or a format character;
// else the compatibility decomposition without its marks when 1251 holds all of it; else "-" for
// the hyphens and the minus; else "?". Each answer comes from the character's Unicode chart and
// the 1251 chart (А..я C0..FF, – 96, — 97), never from the generated table. Shared by the decoder's
// unit test and its fuzz target, which holds the table to these answers and nothing else.
#pragma once

#include <string_view>

namespace testsupport {

struct HandWorkedReplacement {
  char32_t code;
  std::string_view cp1251;
  const char* why;
};

inline constexpr HandWorkedReplacement kHandWorkedReplacements[] = {
    // Latin letters with marks, from each block that holds them: the letter stays.
    {U'\u00E9', "e", "é, Latin-1"},
    {U'\u00F1', "n", "ñ, Latin-1"},
    {U'\u00C7', "C", "Ç, a cedilla"},
    {U'\u00E5', "a", "å, a ring above"},
    {U'\u010D', "c", "č, Latin Extended-A"},
    {U'\u0151', "o", "ő, a double acute"},
    {U'\u01CE', "a", "ǎ, Latin Extended-B"},
    {U'\u0219', "s", "ș, a comma below"},
    {U'\u01D6', "u", "ǖ, two marks on u"},
    {U'\u1EA1', "a", "ạ, Latin Extended Additional"},
    {U'\u1EBF', "e", "ế, two marks on e"},
    {U'\u1E08', "C", "Ḉ, a cedilla and an acute"},
    {U'\u04C2', "\xE6", "ӂ, Cyrillic ж with a breve"},
    {U'\u0450', "\xE5", "ѐ, Cyrillic е with a grave"},
    // Letters that look marked but are letters of their own: no decomposition, so "?".
    {U'\u0141', "?", "Ł, a stroke is no mark"},
    {U'\u0131', "?", "ı, dotless i"},
    {U'\u1E9E', "?", "ẞ, capital sharp s"},
    {U'\u0476', "?", "Ѷ, its base Ѵ is not in 1251"},
    // German and Nordic letters.
    {U'\u00C4', "A", "Ä"},
    {U'\u00D6', "O", "Ö"},
    {U'\u00DC', "U", "Ü"},
    {U'\u00E4', "a", "ä"},
    {U'\u00F6', "o", "ö"},
    {U'\u00FC', "u", "ü"},
    {U'\u00DF', "?", "ß"},
    {U'\u00D8', "?", "Ø"},
    {U'\u00F8', "?", "ø"},
    {U'\u00C6', "?", "Æ"},
    {U'\u00E6', "?", "æ"},
    {U'\u0152', "?", "Œ"},
    {U'\u0153', "?", "œ"},
    // Ligatures and digraphs: each letter.
    {U'\uFB00', "ff", "ﬀ"},
    {U'\uFB01', "fi", "ﬁ"},
    {U'\uFB03', "ffi", "ﬃ"},
    {U'\uFB05', "st", "ﬅ, its long s is s"},
    {U'\uFB06', "st", "ﬆ"},
    {U'\u0133', "ij", "ĳ"},
    {U'\u01C4', "DZ", "Ǆ, D Z and a caron"},
    {U'\u01C9', "lj", "ǉ"},
    {U'\u0149', "?", "ŉ, its apostrophe U+02BC is not in 1251"},
    // Full-width forms: the ASCII character.
    {U'\uFF21', "A", "full-width A"},
    {U'\uFF5A', "z", "full-width z"},
    {U'\uFF10', "0", "full-width 0"},
    {U'\uFF01', "!", "full-width !"},
    {U'\uFF5E', "~", "full-width ~"},
    {U'\uFF02', "\"", "full-width quotation mark"},
    {U'\uFF07', "'", "full-width apostrophe"},
    {U'\uFF0D', "-", "full-width hyphen-minus"},
    {U'\uFFE5', "?", "full-width yen: ¥ is not in 1251"},
    {U'\uFFE0', "?", "full-width cent: ¢ is not in 1251"},
    {U'\uFE50', ",", "small comma"},
    // Super- and subscripts: the plain character.
    {U'\u00B9', "1", "¹ (1251's B9 is №)"},
    {U'\u00B2', "2", "²"},
    {U'\u00B3', "3", "³"},
    {U'\u2074', "4", "superscript 4"},
    {U'\u207F', "n", "superscript n"},
    {U'\u207D', "(", "superscript ("},
    {U'\u1D43', "a", "modifier small a"},
    {U'\u2082', "2", "subscript 2"},
    {U'\u208A', "+", "subscript +"},
    {U'\u2120', "SM", "service mark"},
    // Roman numerals: their Latin letters.
    {U'\u2160', "I", "Roman one"},
    {U'\u2163', "IV", "Roman four"},
    {U'\u216B', "XII", "Roman twelve"},
    {U'\u2170', "i", "small Roman one"},
    {U'\u217F', "m", "small Roman thousand"},
    {U'\u2183', "?", "reversed Roman hundred: no decomposition"},
    // Fractions: their slash U+2044 is not in 1251.
    {U'\u00BC', "?", "¼"},
    {U'\u00BD', "?", "½"},
    {U'\u00BE', "?", "¾"},
    {U'\u2153', "?", "⅓"},
    {U'\u215F', "?", "⅟"},
    {U'\u2044', "?", "the fraction slash itself"},
    // Spaces: a space, or nothing for one of no width.
    {U'\u2002', " ", "en space"},
    {U'\u2003', " ", "em space"},
    {U'\u2007', " ", "figure space"},
    {U'\u2009', " ", "thin space"},
    {U'\u200A', " ", "hair space"},
    {U'\u202F', " ", "narrow no-break space"},
    {U'\u205F', " ", "medium mathematical space"},
    {U'\u3000', " ", "ideographic space"},
    {U'\u1680', "?", "Ogham space mark: a space with no decomposition"},
    {U'\u200B', "", "zero-width space, a format character"},
    {U'\u2060', "", "word joiner"},
    {U'\u180E', "", "Mongolian vowel separator"},
    // Dashes: the hyphens and the minus "-", the dashes 1251 has through their decomposition.
    {U'\u2010', "-", "hyphen"},
    {U'\u2011', "-", "non-breaking hyphen (its decomposition U+2010 is not in 1251)"},
    {U'\u2012', "-", "figure dash"},
    {U'\u2212', "-", "minus"},
    {U'\uFE63', "-", "small hyphen-minus"},
    {U'\uFE58', "\x97", "small em dash"},
    {U'\uFE31', "\x97", "vertical em dash"},
    {U'\uFE32', "\x96", "vertical en dash"},
    {U'\u2015', "?", "horizontal bar"},
    {U'\u2E3A', "?", "two-em dash"},
    {U'\u2053', "?", "swung dash"},
    // Quotes that 1251 lacks.
    {U'\u201B', "?", "reversed single comma quotation mark"},
    {U'\u201F', "?", "reversed double comma quotation mark"},
    {U'\u2033', "?", "double prime: two primes, not in 1251"},
    {U'\u02BC', "?", "modifier apostrophe"},
    {U'\u301D', "?", "reversed double prime quotation mark"},
    // Marks alone go.
    {U'\u0301', "", "combining acute"},
    {U'\u20DD', "", "combining enclosing circle"},
    {U'\u0489', "", "Cyrillic millions sign, an enclosing mark"},
};

}  // namespace testsupport
