// Lone LFs as line ends (quorlane-cli's --lf), against a reference written byte at a time from
// the rule.
#include "engine/Records.h"
#include "tests/support/Strings.h"
#include "text/LineEnds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

using line_ends::LoneLfSource;
using testsupport::StringSink;
using testsupport::StringSource;

// Lone LFs as line ends, straight from the rule: the engine's line, one byte at a time, where a
// lone LF also ends a line and an empty line that a lone LF ends is a record of N spaces.
std::string LoneLfReference(const std::string& source, int32_t n) {
  std::string out, line;
  auto finish = [&] {
    size_t r = line.size() % static_cast<size_t>(n);
    if (r) line.append(static_cast<size_t>(n) - r, ' ');
    out += line;
    line.clear();
  };
  char previous = 0;
  for (char c : source) {
    bool lone = c == '\n' && previous != '\r';
    previous = c;
    if (lone) {
      if (line.empty()) line = " ";
      finish();
      continue;
    }
    line.push_back(c);
    size_t len = line.size();
    if (len >= 3 && line[len - 1] == '\n' && line[len - 2] == '\r') {
      line.resize(len - 2);
      finish();
    }
  }
  return out + line;
}

std::string ConvertLoneLf(const std::string& source, int32_t n, size_t block) {
  StringSource in(source, block);
  LoneLfSource lf(in, block);
  StringSink out;
  records::Convert(lf, source.size(), n, out, nullptr, block + 3);
  return out.data;
}

TEST(LoneLf, EndsLinesAndMakesEmptyLinesBlank) {
  struct Case {
    const char* what;
    std::string source, expected;
  } cases[] = {
      {"Unix lines", "ab\ncd\n", "ab  cd  "},
      {"an empty Unix line is a blank record", "ab\n\ncd\n", "ab      cd  "},
      {"the text opens with an empty line", "\nab\n", "    ab  "},
      {"CR LF lines are unchanged", "ab\r\ncd\n", "ab  cd  "},
      {"an empty CR LF line keeps the engine's rule", "ab\r\n\r\ncd\n", "ab  \r\ncd"},
      {"an empty LF line after a CR LF line", "ab\r\n\ncd", "ab      cd"},
      {"the tail stays unpadded", "ab\ncd", "ab  cd"},
      {"a lone LF after a kept CR LF", "\r\n\n", "\r\n  "},
      {"a lone CR stays a byte", "a\rb\n", "a\rb "},
  };
  for (const Case& c : cases)
    for (size_t block : {size_t{1}, size_t{2}, size_t{1} << 20})
      EXPECT_EQ(ConvertLoneLf(c.source, 4, block), c.expected) << c.what << ", blocks of " << block;
}

TEST(LoneLf, MatchesTheByteAtATimeReference) {
  std::mt19937 rng(8);
  const char alphabet[] = {'\r', '\n', '\n', 'a', 'b'};
  for (int round = 0; round < 1000; ++round) {  // each round allocates the engine's 2 MiB
    std::string source(rng() % 120, '\0');
    for (char& c : source) c = alphabet[rng() % sizeof alphabet];
    int32_t n = 1 + static_cast<int32_t>(rng() % 9);
    size_t block = 1 + rng() % 9;
    ASSERT_EQ(ConvertLoneLf(source, n, block), LoneLfReference(source, n))
        << "round " << round << " N " << n << " block " << block;
  }
}

}  // namespace
