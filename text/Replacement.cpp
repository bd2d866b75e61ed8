#include "text/Replacement.h"

#include <algorithm>
#include <array>

#include "text/ReplacementTable.h"

namespace codepage {

using replacement::kBytes;
using replacement::kDropped;
using replacement::kDroppedCount;
using replacement::kMapped;
using replacement::kMappedCount;

std::string_view Replacement(char32_t c) {
  const auto* dropEnd = kDropped + kDroppedCount;
  const auto* range = std::upper_bound(kDropped, dropEnd, c,
                                       [](char32_t code, const replacement::CodeRange& r) { return code < r.first; });
  if (range != kDropped && c <= range[-1].last) return {};

  const auto* mapEnd = kMapped + kMappedCount;
  const auto* entry = std::upper_bound(kMapped, mapEnd, c,
                                       [](char32_t code, const replacement::Mapping& m) { return code < m.first; });
  if (entry != kMapped) {
    const replacement::Mapping& m = entry[-1];
    if (c - m.first < m.count) {
      if (m.count == 1) return {kBytes + m.at, static_cast<size_t>(entry->at - m.at)};
      // A run: one byte each, counted up from the run's first. kBytes holds only that first, so
      // the byte is taken from a table of all 256.
      static const auto everyByte = [] {
        std::array<char, 256> bytes{};
        for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
        return bytes;
      }();
      const auto byte = static_cast<unsigned char>(kBytes[m.at]) + (c - m.first);
      return {everyByte.data() + byte, 1};
    }
  }
  return "?";
}

}  // namespace codepage
