// The line rule that every reference of tests/support shares, a byte at a time, with none of the
// engine's code: a line ends at a CR LF that is not its first two bytes (a CR LF at a line's start
// stays in it as text); what follows the last line end is the tail.
#pragma once

#include <string>

namespace testsupport {

// Calls onLine(line, ended) for each line, without its CR LF, and last for the tail (ended false).
template <typename OnLine>
void ForEachLine(const std::string& source, OnLine onLine) {
  std::string line;
  for (char c : source) {
    line.push_back(c);
    const size_t length = line.size();
    if (length >= 3 && line[length - 2] == '\r' && line[length - 1] == '\n') {
      line.resize(length - 2);
      onLine(line, true);
      line.clear();
    }
  }
  onLine(line, false);
}

}  // namespace testsupport
