// A stream of more than 4 GiB through the record engine, generated while it is read. Expected
// sizes come from the stream's shape in closed form, not from the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Records.h"
#include "tests/support/Strings.h"

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

// Parts of the stream: each a text repeated a number of times.
struct Part {
  std::string text;
  uint64_t repeats;
};

class GeneratedSource : public records::Source {
 public:
  explicit GeneratedSource(std::vector<Part> parts) : parts_(std::move(parts)) {}
  uint64_t Size() const {
    uint64_t size = 0;
    for (const Part& p : parts_) size += p.text.size() * p.repeats;
    return size;
  }
  size_t Read(char* buffer, size_t size) override {
    size_t got = 0;
    while (got < size && part_ < parts_.size()) {
      const Part& p = parts_[part_];
      size_t take = std::min(size - got, p.text.size() - at_);
      std::memcpy(buffer + got, p.text.data() + at_, take);
      got += take;
      at_ += take;
      if (at_ == p.text.size()) {
        at_ = 0;
        if (++done_ == p.repeats) done_ = 0, ++part_;
      }
    }
    return got;
  }

 private:
  std::vector<Part> parts_;
  size_t part_ = 0;
  size_t at_ = 0;
  uint64_t done_ = 0;
};

// The generated lines hold no spaces, so every space the sink counts is padding.
using testsupport::CountingSink;

TEST(LargeStream, MoreThanFourGiBThroughTheEngine) {
  const uint64_t n = 26;

  // Short lines of 1..97 letters, each ended by CR LF, repeated; then one line of 4 GiB + 7
  // letters; then 3 letters without a line end.
  std::string cycle;
  for (int length = 1; length <= 97; ++length) cycle += std::string(length, static_cast<char>('a' + length % 26)) + "\r\n";
  const uint64_t cycles = 20000;
  const std::string block(1 << 16, 'x');
  const uint64_t hugeLength = 4 * kGiB + 7;
  GeneratedSource in({{cycle, cycles},
                      {block, hugeLength / block.size()},
                      {std::string(hugeLength % block.size(), 'x') + "\r\n", 1},
                      {"end", 1}});

  // A cycle: 97 * 98 / 2 letters and 97 line ends; lines of 1..26 letters give one record,
  // 27..52 two, 53..78 three, 79..97 four.
  const uint64_t cycleLetters = 97 * 98 / 2;
  const uint64_t cycleRecords = 26 * 1 + 26 * 2 + 26 * 3 + 19 * 4;
  const uint64_t size = cycles * (cycleLetters + 2 * 97) + hugeLength + 2 + 3;
  ASSERT_EQ(in.Size(), size);
  ASSERT_GT(size, 4 * kGiB);
  // 2^32 = 26 * 165191049 + 22, so the long line leaves 22 + 7 - 26 = 3 and takes 23 spaces.
  ASSERT_EQ(hugeLength % n, 3u);
  const uint64_t expectedBytes = cycles * cycleRecords * n + (hugeLength + 23) + 3;
  const uint64_t expectedSpaces = expectedBytes - cycles * cycleLetters - hugeLength - 3;

  CountingSink out;
  std::vector<uint64_t> calls;
  records::Convert(in, size, static_cast<int32_t>(n), out, [&](uint64_t count) { calls.push_back(count); });
  EXPECT_EQ(out.bytes, expectedBytes);
  EXPECT_EQ(out.spaces, expectedSpaces);

  // Progress: a call at every multiple of size / 32, the last one at the end's multiple.
  const uint64_t step = size / 32;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.size(), size / step);
  EXPECT_EQ(calls.front(), step);
  EXPECT_EQ(calls.back(), size / step * step);
  for (size_t i = 0; i < calls.size(); ++i) ASSERT_EQ(calls[i], (i + 1) * step) << i;

  // Between 4 and 8 GiB the bar's range is the size divided by 4, and the bar ends full.
  ASSERT_LT(size, 8 * kGiB);
  records::Progress bar(size);
  EXPECT_EQ(bar.Step(), step);
  EXPECT_EQ(static_cast<uint64_t>(bar.Max()), size / 4);
  EXPECT_EQ(static_cast<uint64_t>(bar.Position(calls.back())), calls.back() / 4);
  EXPECT_EQ(bar.Position(size), bar.Max());
}

}  // namespace
