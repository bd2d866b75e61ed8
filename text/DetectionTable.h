// The letter-pair statistics behind codepage::Detect, made by scripts/make-detection-table from
// Russian running text into DetectionTable.cpp; the classes are told there and in Detection.cpp.
#pragma once

#include <cstdint>

namespace codepage::detection {

constexpr int kClasses = 38;
// The binary logarithm, in sixteenths, of the chance of a pair of characters of these classes
// among all pairs of a Russian text.
extern const int16_t kPairScore[kClasses][kClasses];
// The same of a small Russian letter followed by a capital.
extern const int16_t kSmallThenCapitalScore;

}  // namespace codepage::detection
