// What the converter must make of a text, worked out straight from the rule, one byte at a time,
// with none of the engine's code: the tests compare every converter's output with this or with
// hand-worked fixtures, never with the engine's own output.
#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// The records for N >= 1: each line without its CR LF, padded with spaces to the next multiple of
// N; a line ends at a CR LF that is not its first two bytes (a CR LF at a line's start stays in
// it as text); the tail after the last line end is written as it is.
std::string ReferenceRecords(const std::string& source, size_t n);

// The same lines and tail, word-wrapped for N >= 1: while more than N bytes of a line remain, a
// row ends at the last space (0x20) among the next N + 1 bytes that is not the row's first byte,
// and the space is dropped; with none, the row is the next N bytes. The rest is the last row.
// Every row is padded to N bytes but the tail's last row.
std::string ReferenceWrappedRecords(const std::string& source, size_t n);

// Lines of 1 to 90 bytes, Windows-1251 Cyrillic and Latin letters and blanks, each ending in
// CR LF; about `size` bytes in all, the same for the same seed.
std::string SampleText(size_t size, unsigned seed = 2026);

// Lines of every kind that matters to the line rule: Cyrillic bytes, lines shorter than, equal to
// and longer than N, empty lines, lone CRs and LFs inside lines; exactly `size` bytes, the last
// line cut wherever `size` falls.
std::string MixedText(size_t size, unsigned seed = 2024);

}  // namespace testsupport
