/*
 * Works out expected records by plain scanning and copying, and makes seeded texts. Plain records
 * split lines in their own loop, while wrapped ones take each line from ForEachLine and hand it to
 * WrapLine. The generators share no state: each call seeds its own engine.
 */
#include "tests/support/Reference.h"

#include "tests/support/ReferenceLines.h"

#include <algorithm>
#include <random>

namespace testsupport {

std::string ReferenceRecords(const std::string& source, size_t n) {
  std::string out, line;
  for (char c : source) {
    line.push_back(c);
    const size_t length = line.size();
    if (length >= 3 && line[length - 2] == '\r' && line[length - 1] == '\n') {
      line.resize(length - 2);
      while (line.size() % n != 0) line.push_back(' ');
      out += line;
      line.clear();
    }
  }
  return out + line;
}

namespace {

// The rows of one line, straight from the rule's words.
std::string WrapLine(const std::string& line, size_t n, bool ended) {
  std::string out;
  size_t at = 0;  // the next row's first byte
  // While this holds, line[at + n] exists, and at, which moves at most n + 1, cannot pass the end.
  while (line.size() - at > n) {
    size_t space = 0;  // 0: none; the row's first byte never counts
    // Looking as far as at + n lets a word of exactly n bytes fill its row: with n = 4, "abcd ef"
    // gives "abcd", then "ef".
    for (size_t i = at + 1; i <= at + n; ++i)
      if (line[i] == ' ') space = i;
    std::string row;
    if (space != 0) {
      row = line.substr(at, space - at);
      at = space + 1;
    } else {
      row = line.substr(at, n);
      at += n;
    }
    row.resize(n, ' ');
    out += row;
  }
  std::string rest = line.substr(at);
  // An ended line has no rest only when its last byte was the dropped space: with n = 4, "abcd "
  // gives one row, not a blank second.
  if (ended && !rest.empty()) rest.resize(n, ' ');
  return out + rest;
}

}  // namespace

std::string ReferenceWrappedRecords(const std::string& source, size_t n) {
  std::string out;
  ForEachLine(source, [&](const std::string& line, bool ended) { out += WrapLine(line, n, ended); });
  return out;
}

std::string SampleText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 100);
  while (text.size() < size) {
    // At least 1, so the CR LF added below is never a line's first two bytes.
    const size_t length = 1 + random() % 90;
    for (size_t i = 0; i < length; ++i) {
      const unsigned pick = random() % 100;
      text.push_back(pick < 45   ? static_cast<char>(0xC0 + random() % 64)
                     : pick < 93 ? static_cast<char>('a' + random() % 26)
                                 : ' ');
    }
    text += "\r\n";
  }
  return text;
}

std::string MixedText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string block;
  while (block.size() < std::min<size_t>(size, 1 << 20)) {
    // Zero can put the CR LF at a line's start, where it stays as text.
    const size_t length = random() % 90;
    for (size_t i = 0; i < length; ++i) {
      const unsigned pick = random() % 100;
      block.push_back(pick < 45   ? static_cast<char>(0xC0 + random() % 64)
                      : pick < 90 ? static_cast<char>('a' + random() % 26)
                      : pick < 97 ? ' '
                      : pick < 99 ? '\r'
                                  : '\n');
    }
    block += "\r\n";
  }
  std::string text;
  text.reserve(size);
  while (text.size() + block.size() <= size) text += block;
  text += block.substr(0, size - text.size());
  return text;
}

}  // namespace testsupport
