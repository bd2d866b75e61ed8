// The tables behind codepage::Replacement, made from Unicode's data by
// scripts/make-replacement-table into ReplacementTable.cpp. Only code points that 1251 lacks and
// that do not become "?" are listed; both tables are sorted by code point.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codepage::replacement {

// Code points first..last, all dropped.
struct CodeRange {
  char32_t first;
  char32_t last;
};

// count code points from first. The entry's bytes are kBytes[at] up to the next entry's at. More
// than one code point: each gives one byte, the first kBytes[at] and every next one a byte more
// (full-width and mathematical letters and digits).
struct Mapping {
  char32_t first;
  uint16_t count;
  uint16_t at;
};

extern const CodeRange kDropped[];
extern const size_t kDroppedCount;
// kMappedCount entries and one more that ends the last entry's bytes.
extern const Mapping kMapped[];
extern const size_t kMappedCount;
extern const char kBytes[];

}  // namespace codepage::replacement
