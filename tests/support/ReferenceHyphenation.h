// Hyphenated rows worked out straight from the rule's words, a row at a time over whole lines, with
// Liang's algorithm of its own over the patterns as TeX's ruhyphvl.tex gives them (read from the
// Debian package's file, KOI8-R): none of the engine's code or its converted table.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Patterns and exceptions in 1251, lowercase: letters with "." at a word's edge -> the values of
// the places before, between and after them; exception word -> the places where it breaks.
struct TexPatterns {
  std::map<std::string, std::vector<int>> patterns;
  std::map<std::string, std::vector<bool>> exceptions;
};

// Reads a TeX pattern file's \patterns{...} and \hyphenation{...} (its text in KOI8-R).
TexPatterns ReadTexPatterns(const std::string& koi8Text);
// The file of Debian's texlive-lang-cyrillic, where this tree's build found it; throws if it
// cannot be read.
const TexPatterns& RuHyphen();

// The hyphenation points of a word of 1251 letters: points[k] for a break before letter k.
std::vector<bool> ReferencePoints(const std::string& word, const TexPatterns& tex);

// The records for N >= 1 with hyphenated word wrap (engine/Records.h, Layout::kHyphenated): a
// compound's "-" is looked for up to byte s + N + reach of a row starting at s.
std::string ReferenceHyphenatedRecords(const std::string& source, size_t n, const TexPatterns& tex,
                                       size_t reach = 256);

// Lines of random Russian words (from a list of real ones, in upper, lower and title case, some with
// ё, some compounds with "-", some Latin or digits), punctuation and spaces, ending in CR LF; about
// `size` bytes, the same for the same seed.
std::string RussianText(size_t size, unsigned seed);

// A text written in UTF-8 for the reader, in 1251: Cyrillic letters (Ё and ё too) and ASCII as they
// are, "·" a space, "|" (a row's edge in the notes) left out.
std::string Notes1251(const std::string& utf8);

}  // namespace testsupport
