// The fault tests' text and its records, under the names these tests use: both come from
// tests/support, the one home of the sample texts and of the reference records (worked out from
// the rule itself, never by the engine).
#pragma once

#include <cstddef>
#include <string>

#include "Reference.h"

namespace faults {

// Lines of 1 to 90 bytes, each ending in CR LF (never an empty line, whose treatment is not at
// stake here); about size bytes in all.
using testsupport::SampleText;

// What the converter must make of a text.
inline std::string Padded(const std::string& text, size_t n) { return testsupport::ReferenceRecords(text, n); }

}  // namespace faults
