// The upper halves of the single-byte Cyrillic code pages that a text may come in, made from
// glibc's character maps by scripts/make-code-page-tables into CodePageTables.cpp. Their lower
// halves are ASCII. U+FFFD marks a byte that a page leaves unassigned.
#pragma once

namespace codepage::tables {

extern const char16_t kKoi8R[128];
extern const char16_t kCp866[128];
extern const char16_t kMacCyrillic[128];
extern const char16_t kIso8859_5[128];

}  // namespace codepage::tables
