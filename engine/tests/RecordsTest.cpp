#include "engine/Records.h"
#include "tests/support/Reference.h"
#include "tests/support/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using records::Convert;
using records::Progress;
using records::RecordWriter;
using testsupport::CountingSink;
using testsupport::ReferenceRecords;
using testsupport::ReferenceWrappedRecords;
using testsupport::StringSink;
using testsupport::StringSource;

// Every case of the engine runs on each build of its inner loops: the word one, the SSE2 one, and
// the SSE2 one with AVX2 bitmaps where the processor has AVX2.
enum class Build { kWords, kSse2, kAvx2 };
class EngineBuild : public testing::TestWithParam<Build> {
 protected:
  void SetUp() override {
    records::ForceWordCode(GetParam() == Build::kWords);
    records::ForceSse2Only(GetParam() == Build::kSse2);
    if (GetParam() == Build::kAvx2 && !records::Avx2CodeInUse()) GTEST_SKIP() << "no AVX2 build here";
  }
  void TearDown() override {
    records::ForceWordCode(false);
    records::ForceSse2Only(false);
  }
};
class Records : public EngineBuild {};
class WrappedRecords : public EngineBuild {};
std::string BuildName(const testing::TestParamInfo<Build>& info) {
  return info.param == Build::kWords ? "Words" : info.param == Build::kSse2 ? "Sse2" : "Avx2";
}
const auto kBuilds = testing::Values(Build::kWords, Build::kSse2, Build::kAvx2);
INSTANTIATE_TEST_SUITE_P(, Records, kBuilds, BuildName);
INSTANTIATE_TEST_SUITE_P(, WrappedRecords, kBuilds, BuildName);

TEST(EngineBuilds, TheVectorBuildsRunWhereTheProcessorHasThemUnlessForcedOff) {
  const char* asked = std::getenv("QUORLANE_WORD_CODE");
  const bool wordsAsked = asked != nullptr && std::string(asked) == "1";
#if defined(__i386__) || defined(__x86_64__)
  const bool sse2 = true;  // every x86 processor this runs on, qemu-i386 included
#else
  const bool sse2 = false;
#endif
  EXPECT_EQ(records::VectorCodeInUse(), sse2 && !wordsAsked);
  records::ForceWordCode(true);
  EXPECT_FALSE(records::VectorCodeInUse());
  EXPECT_FALSE(records::Avx2CodeInUse());
  records::ForceWordCode(false);
  EXPECT_EQ(records::VectorCodeInUse(), sse2 && !wordsAsked);
  records::ForceSse2Only(true);
  EXPECT_FALSE(records::Avx2CodeInUse());
  records::ForceSse2Only(false);
#if defined(__x86_64__)
  // What the processor says, asked apart from the engine: CPUID leaf 7's AVX2 bit, and the
  // system's consent to the wide registers (OSXSAVE, and XCR0's SSE and AVX state bits).
  unsigned a, b, c, d;
  __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1), "c"(0));
  bool avx2 = (c >> 27 & 1) != 0;
  if (avx2) {
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(7), "c"(0));
    avx2 = (lo & 6) == 6 && (b >> 5 & 1) != 0;
  }
  EXPECT_EQ(records::Avx2CodeInUse(), avx2 && !wordsAsked);
#else
  EXPECT_FALSE(records::Avx2CodeInUse());
#endif
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string ConvertString(const std::string& source, int32_t n, size_t block = 1 << 20,
                          records::Layout layout = records::Layout::kPadded) {
  StringSource in(source);
  StringSink out;
  Convert(in, source.size(), n, out, nullptr, block, layout);
  return out.data;
}

std::string Wrapped(const std::string& source, int32_t n, size_t block = 1 << 20) {
  return ConvertString(source, n, block, records::Layout::kWrapped);
}

TEST_P(Records, WorkedExamplesAndEdgeCases) {
  const std::string ten = "abcdefghij";
  struct Case {
    const char* what;
    int32_t n;
    std::string source, expected;
  } cases[] = {
      {"empty source", 4, "", ""},
      {"worked example", 4, Bytes({0x61, 0x62, 13, 10, 13, 10, 0x63, 0x64, 0x65, 0x66, 0x67, 13, 10}),
       Bytes({0x61, 0x62, 0x20, 0x20, 13, 10, 0x63, 0x64, 0x65, 0x66, 0x67, 0x20})},
      {"no final CR LF: the tail gets no spaces", 4,
       Bytes({0x61, 0x62, 13, 10, 13, 10, 0x63, 0x64, 0x65, 0x66, 0x67}),
       Bytes({0x61, 0x62, 0x20, 0x20, 13, 10, 0x63, 0x64, 0x65, 0x66, 0x67})},
      {"a line of exactly N", 4, "abcd\r\n", "abcd"},
      {"a line longer than N", 4, ten + "\r\n", ten + "  "},
      {"N = 1 only drops line ends", 1, "ab\r\nc\r\n\r\nd", "abc\r\nd"},
      {"source opens with CR LF", 4, "\r\nab\r\n", "\r\nab"},
      {"lone LF is copied", 4, "a\nb\r\n", "a\nb "},
      {"lone CR is copied", 4, "ab\r\r\n", "ab\r "},
      {"two empty lines after a line", 4, "ab\r\n\r\n\r\n", "ab  \r\n  "},
      {"ends with one empty line", 4, "ab\r\n\r\n", "ab  \r\n"},
      {"CR at the very end is tail", 4, "ab\r", "ab\r"},
      {"CR CR LF at a line start", 3, "\r\r\n", "\r  "},
      {"LF CR LF: the LF is the line", 2, "\n\r\n", "\n "},
      {"bytes above 0x7F are plain bytes", 4, "\xCF\xF0\xE8\r\n", "\xCF\xF0\xE8 "},
  };
  for (const Case& c : cases) {
    for (size_t block : {size_t{1}, size_t{2}, size_t{1} << 20})
      EXPECT_EQ(ConvertString(c.source, c.n, block), c.expected) << c.what << ", blocks of " << block;
  }
}

// Hands the text out in pieces of random sizes, as pipes and slow disks do.
struct RandomPieces : records::Source {
  const std::string& data;
  std::mt19937& rng;
  size_t most;
  size_t at = 0;
  RandomPieces(const std::string& d, std::mt19937& r, size_t m) : data(d), rng(r), most(m) {}
  size_t Read(char* buffer, size_t size) override {
    size_t n = std::min({size, data.size() - at, 1 + rng() % most});
    data.copy(buffer, n, at);
    at += n;
    return n;
  }
};

// The records of source written straight into a writer with a small batch, fed slices of random
// sizes (at most maxSlice bytes) and flushed at random.
std::string WrittenInSlices(const std::string& source, int32_t n, records::Layout layout, std::mt19937& rng,
                            size_t maxSlice) {
  StringSink direct;
  RecordWriter writer(n, direct, 1 + rng() % 300, layout);
  for (size_t at = 0; at < source.size();) {
    const size_t k = std::min<size_t>(source.size() - at, 1 + rng() % maxSlice);
    writer.Feed(source.data() + at, k);
    at += k;
    if (rng() % 4 == 0) writer.Flush();
  }
  writer.Finish();
  return direct.data;
}

// Word wrap, worked by hand from the rule (· in the notes is a space).
TEST_P(WrappedRecords, WorkedExamplesAndEdgeCases) {
  struct Case {
    const char* what;
    int32_t n;
    std::string source, expected;
  } cases[] = {
      {"empty source", 4, "", ""},
      // The examples of the rule.
      {"ab·cdef: the break drops its space", 4, "ab cdef\r\n", "ab  cdef"},
      {"abcd·: the rest left empty is no row", 4, "abcd \r\n", "abcd"},
      {"abc·def fits two rows", 4, "abc def\r\n", "abc def "},
      {"a tail's last row is not padded", 4, "ab cdef gh", "ab  cdefgh"},
      {"leading spaces: the row's first byte never breaks it", 3, "   abc\r\n", "   abc"},
      // A space at the edge of the window.
      {"a space at exactly N (the N+1st byte)", 4, "abcd efgh\r\n", "abcdefgh"},
      {"a space at N - 1", 4, "abc d\r\n", "abc d   "},
      {"the space just past the window does not count", 4, "abcde f\r\n", "abcde f "},
      {"a row of exactly N then the rest", 5, "aa bb cc dd\r\n", "aa bbcc dd"},
      // No space.
      {"no space: rows of N, a word cut", 4, "abcdefghij\r\n", "abcdefghij  "},
      {"a word longer than N after a break", 4, "ab cdefgh\r\n", "ab  cdefgh  "},
      {"a line of exactly N", 4, "abcd\r\n", "abcd"},
      {"a line shorter than N", 4, "ab\r\n", "ab  "},
      // Spaces at the start and only spaces.
      {"one leading space is only the first byte", 4, " abcdefg\r\n", " abcdefg"},
      {"two leading spaces: the second breaks", 4, "  abcdef\r\n", "    abcdef  "},
      {"a line of six spaces", 4, "      \r\n", "        "},
      // Line ends.
      {"a CR LF at a line's start stays in it as text", 4, "\r\nab cd\r\n", "\r\nabcd  "},
      {"an empty line after a line is text of the tail", 4, "ab\r\n\r\n", "ab  \r\n"},
      {"lone CR and LF are letters", 3, "a\rb c\nd\r\n", "a\rbc\nd"},
      {"a lone LF does not break", 4, "ab\ncd\r\n", "ab\ncd   "},
      {"a CR at the very end is the tail", 4, "ab cdef\r", "ab  cdef\r"},
      {"CR CR LF at a line start", 3, "\r\r\n", "\r  "},
      // Only 0x20 breaks.
      {"a tab does not break", 4, "ab\tcdef\r\n", "ab\tcdef "},
      {"a no-break space does not break", 4, "ab\xA0" "cdef\r\n", "ab\xA0" "cdef "},
      {"a soft hyphen does not break", 4, "ab\xAD" "cdef\r\n", "ab\xAD" "cdef "},
      // The tail's forms.
      {"a tail of exactly N", 4, "abcd", "abcd"},
      {"a tail shorter than N, its space kept", 4, "ab c", "ab c"},
      {"a tail ending in a space", 4, "ab ", "ab "},
      {"a tail whose dropped space leaves no rest", 4, "abcd ", "abcd"},
      {"a tail cut without a space", 4, "abc defgh", "abc defgh"},
      {"a tail after a line", 4, "ab cd\r\nef gh", "ab  cd  ef  gh"},
      // N = 1.
      {"N = 1: a space between letters breaks", 1, "a b\r\n", "ab"},
      {"N = 1: letters are rows", 1, "ab\r\n", "ab"},
      {"N = 1: a leading space is a row", 1, " a\r\n", " a"},
      {"N = 1: two spaces, one breaks, one is a row", 1, "a  b\r\n", "a b"},
      {"N = 1: a tail", 1, "a b", "ab"},
  };
  for (const Case& c : cases) {
    for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{4096}})
      EXPECT_EQ(Wrapped(c.source, c.n, block), c.expected) << c.what << ", blocks of " << block;
  }
}

// Texts of words, spaces, CRs and LFs, with N of every size, fed in random slices: the reference
// written from the rule's words is the judge.
TEST_P(WrappedRecords, MatchesTheReferenceOnTextsSplitAnywhere) {
  std::mt19937 rng(20261216);
  const char alphabet[] = {' ', ' ', ' ', 'a', 'b', '\xE0', '\r', '\n', '\t', '\xA0'};
  for (int round = 0; round < 4000; ++round) {
    std::string source;
    for (size_t piece = rng() % 30; piece > 0; --piece) {
      switch (rng() % 6) {
        case 0: source += "\r\n"; break;
        case 1: source += std::string(rng() % 5, ' '); break;
        default: {
          // Runs of words, now and then one far longer than N or than a block.
          size_t length = rng() % 8 == 0 ? rng() % 400 : rng() % 40;
          if (rng() % 200 == 0) length = 70000 + rng() % 70000;
          const bool spaced = rng() % 4 != 0;
          for (size_t i = 0; i < length; ++i) source += spaced ? alphabet[rng() % sizeof alphabet] : 'w';
        }
      }
    }
    const int32_t n = rng() % 5 == 0 ? 41 + static_cast<int32_t>(rng() % 400) : 1 + static_cast<int32_t>(rng() % 40);
    const std::string expected = ReferenceWrappedRecords(source, static_cast<size_t>(n));

    RandomPieces in(source, rng, 1 + rng() % 300);
    StringSink out;
    Convert(in, source.size(), n, out, nullptr, 1 + rng() % 5000, records::Layout::kWrapped);
    ASSERT_EQ(out.data, expected) << "round " << round << " N " << n;

    ASSERT_EQ(WrittenInSlices(source, n, records::Layout::kWrapped, rng, 100), expected)
        << "round " << round << " N " << n << " (writer)";
  }
}

TEST_P(WrappedRecords, FindsBreaksAtEveryOffsetOfTheWindow) {
  // The last space is searched for many bytes at a time from the window's far end: a space at
  // any offset, in blocks of any size, must be the one found.
  for (size_t space = 0; space < 80; ++space)
    for (int32_t n : {1, 7, 16, 17, 26, 40}) {
      std::string line(80, 'x');
      line[space] = ' ';
      const std::string source = line + "\r\n" + line + " " + line;
      const std::string expected = ReferenceWrappedRecords(source, static_cast<size_t>(n));
      for (size_t block : {size_t{5}, size_t{64}, size_t{4096}})
        ASSERT_EQ(Wrapped(source, n, block), expected) << "space " << space << " N " << n << " block " << block;
    }
}

TEST_P(WrappedRecords, FindsLineEndsAtEveryOffsetOfTheWindow) {
  // A row's window is looked at many bytes at a time for CR LFs as well as spaces: a line end at
  // any offset, its CR and LF on either side of a vector's edge, with N at every width of the
  // window, must end the row there; and a CR LF at a line's start must stay text.
  std::string words;
  for (int i = 0; i < 40; ++i) words += std::string(1 + i % 7, 'w') + ' ';
  for (size_t at = 0; at < 70; ++at)
    for (int32_t n : {1, 14, 15, 16, 17, 26, 31, 32, 33, 47, 48, 62, 63, 64}) {
      std::string line(at, 'x');
      if (at > 2) line[at / 2] = ' ';
      const std::string source = line + "\r\n\r\nab\r\r\n" + line + " \r\n" + words + "\r\n" + words + line;
      const std::string expected = ReferenceWrappedRecords(source, static_cast<size_t>(n));
      for (size_t block : {size_t{7}, size_t{4096}})
        ASSERT_EQ(Wrapped(source, n, block), expected) << "line end at " << at << " N " << n << " block " << block;
    }
}

TEST_P(WrappedRecords, MatchesTheReferenceOnLongTextsAtEveryWidth) {
  // The rows of the player's widths are worked out a stretch of the block at a time (some
  // kilobytes): texts many stretches long, lines short and long, at every N up to past the widest
  // such row, fed in blocks of sizes around a stretch's, in one block, and through small batches
  // that fill in the middle of a stretch. The reference is the judge.
  std::mt19937 rng(20261217);
  const char alphabet[] = {' ', ' ', 'a', 'b', 'c', 'd', 'e', '\xE0', '\xFF', '\r', '\n', '\t'};
  std::string source;
  while (source.size() < 24000) {
    switch (rng() % 10) {
      case 0: source += "\r\n"; break;
      case 1: source += "\r\n\r\n"; break;  // an empty line: its CR LF stays in the next one
      case 2: source += std::string(1 + rng() % 120, 'w'); break;  // a word longer than a row
      case 3: source += std::string(1 + rng() % 70, ' '); break;
      default: {
        // Now and then a line of several kilobytes, whose rows cross the stretches' edges.
        const size_t length = rng() % 12 == 0 ? 2000 + rng() % 5000 : rng() % 60;
        for (size_t i = 0; i < length; ++i) source += alphabet[rng() % sizeof alphabet];
      }
    }
  }
  for (int32_t n = 1; n <= 64; ++n) {
    const std::string expected = ReferenceWrappedRecords(source, static_cast<size_t>(n));
    for (size_t block : {size_t{1000}, size_t{2047}, size_t{2048}, size_t{2049}, size_t{2111}, size_t{2112},
                         size_t{2113}, size_t{4096}, size_t{6007}, size_t{1} << 20})
      ASSERT_EQ(Wrapped(source, n, block), expected) << "N " << n << " block " << block;
    ASSERT_EQ(WrittenInSlices(source, n, records::Layout::kWrapped, rng, 9000), expected) << "N " << n;
  }
}

TEST_P(WrappedRecords, HugeLengthStreamsAndKeepsOnlyTheWordAfterTheLastSpace) {
  // N near the 32-bit limit: a short line is one row of N bytes, its spaces streamed.
  StringSource in("ab\r\ncd");
  CountingSink out;
  Convert(in, 6, 2000000000, out, nullptr, records::kBlockSize, records::Layout::kWrapped);
  EXPECT_EQ(out.bytes, 2000000000u + 2);
  EXPECT_EQ(out.spaces, 2000000000u - 2);

  // Words and spaces with no line end and a huge N: whatever precedes the open row's last space
  // is written as it arrives, so a sink sees nearly all of it before the end.
  StringSink sink;
  RecordWriter writer(INT32_MAX, sink, 1024, records::Layout::kWrapped);
  const std::string block = "word word word word\t" + std::string(4000, 'x') + " ";
  for (int i = 0; i < 8; ++i) writer.Feed(block.data(), block.size());
  writer.Flush();
  EXPECT_EQ(sink.data.size(), 8 * block.size() - 1);
  writer.Finish();
  EXPECT_EQ(sink.data, [&] {
    std::string all;
    for (int i = 0; i < 8; ++i) all += block;
    return all;
  }());
}

TEST_P(Records, LengthsBelowOneAreRefusedBeforeAnythingIsRead) {
  // No remainder to pad to: the engine says so rather than divide by zero or pad by a negative.
  for (int32_t n : {0, -1, -26, INT32_MIN}) {
    StringSink out;
    EXPECT_THROW(RecordWriter(n, out), std::invalid_argument) << n;
    EXPECT_THROW(records::ProgressWriter(n, out, 4, nullptr, 16), std::invalid_argument) << n;
    StringSource in("ab\r\n");
    EXPECT_THROW(Convert(in, 4, n, out), std::invalid_argument) << n;
    EXPECT_EQ(out.data, "") << n;
    EXPECT_EQ(out.writes, 0) << n;
  }
}

TEST_P(Records, MatchesTheByteAtATimeReference) {
  std::mt19937 rng(20261215);
  const char alphabet[] = {'\r', '\n', '\r', '\n', 'a', 'b', ' ', '\xE0'};
  for (int round = 0; round < 3000; ++round) {
    std::string source(rng() % 200, '\0');
    for (char& c : source) c = alphabet[rng() % sizeof alphabet];
    const int32_t n = 1 + static_cast<int32_t>(rng() % 40);
    const size_t block = 1 + rng() % 17;
    ASSERT_EQ(ConvertString(source, n, block), ReferenceRecords(source, static_cast<size_t>(n)))
        << "round " << round << " N " << n << " block " << block;
  }
}


// Texts of runs of every length between CRs and LFs (a few runs far longer than a read block),
// split at random places, with N of every kind; the reference above is the judge.
TEST_P(Records, MatchesTheReferenceOnTextsSplitAnywhere) {
  std::mt19937 rng(41711);
  for (int round = 0; round < 2500; ++round) {
    std::string source;
    for (size_t piece = rng() % 40; piece > 0; --piece) {
      switch (rng() % 7) {
        case 0: source += "\r\n"; break;
        case 1: source += '\r'; break;
        case 2: source += '\n'; break;
        default: {
          size_t length = rng() % 8 == 0 ? rng() % 700 : rng() % 50;
          if (rng() % 100 == 0) length = 70000 + rng() % 70000;
          for (size_t i = 0; i < length; ++i) source += "ab \xE0\xFF"[rng() % 5];
        }
      }
    }
    const int32_t n = rng() % 4 == 0 ? 41 + static_cast<int32_t>(rng() % 400) : 1 + static_cast<int32_t>(rng() % 40);
    const std::string expected = ReferenceRecords(source, static_cast<size_t>(n));

    // Through Convert, reads of random sizes into blocks of a random size.
    RandomPieces in(source, rng, 1 + rng() % 5000);
    StringSink out;
    Convert(in, source.size(), n, out, nullptr, 1 + rng() % 100000);
    ASSERT_EQ(out.data, expected) << "round " << round << " N " << n;

    ASSERT_EQ(WrittenInSlices(source, n, records::Layout::kPadded, rng, 700), expected)
        << "round " << round << " N " << n << " (writer)";
  }
}

TEST_P(Records, FindsLineEndsAtEveryOffsetOfLongRuns) {
  // Runs are searched and copied several bytes at a time: a CR at any offset of a run, in blocks
  // of any size, must be found, and nothing around it lost.
  for (size_t length = 0; length < 70; ++length) {
    const std::string source = std::string(length, 'y') + "\r\n" + std::string(length / 2, '\xE0') + "\r" +
                               std::string(9, 'w') + "\r\n\r\n" + std::string(length, 'v');
    for (int32_t n : {1, 7, 26}) {
      const std::string expected = ReferenceRecords(source, static_cast<size_t>(n));
      for (size_t block : {size_t{5}, size_t{64}, size_t{1} << 20})
        ASSERT_EQ(ConvertString(source, n, block), expected)
            << "run " << length << " N " << n << " block " << block;
    }
  }
}

TEST_P(Records, HugeLengthAndLongLinesStream) {
  // N near the 32-bit limit: the spaces are streamed, never held.
  StringSource in("ab\r\ncd");
  CountingSink out;
  Convert(in, 6, 2000000000, out);
  EXPECT_EQ(out.bytes, 2000000000u + 2);
  EXPECT_EQ(out.spaces, 2000000000u - 2);

  // A line with no end at all goes out in large writes as it arrives.
  StringSink sink;
  RecordWriter writer(26, sink, 1024);
  std::string block(4096, 'x');
  for (int i = 0; i < 8; ++i) writer.Feed(block.data(), block.size());
  EXPECT_GE(sink.data.size(), 7u * 4096);
  writer.Finish();
  EXPECT_EQ(sink.data, std::string(8 * 4096, 'x'));
}

TEST_P(Records, BatchesWrites) {
  std::string source;
  for (int i = 0; i < 1000; ++i) source += "abcd\r\n";
  StringSource in(source);
  StringSink out;
  Convert(in, source.size(), 3, out, nullptr, 64);
  EXPECT_LE(out.writes, 2);
  EXPECT_EQ(out.data.size(), 1000u * 6);
}

// A sink that writes behind, as a thread would: a batch handed is written only at the next Hand,
// Wait or Write, and must be the same then as when it was handed.
class LateSink : public records::Sink {
 public:
  bool Behind() const override { return true; }
  void Hand(const char* data, size_t size) override {
    Wait();
    handed_ = data;
    copy_.assign(data, size);
    ++hands;
  }
  void Wait() override {
    if (!handed_) return;
    if (std::string(handed_, copy_.size()) != copy_) touched = true;
    data += copy_;
    handed_ = nullptr;
  }
  void Write(const char* bytes, size_t size) override {
    Wait();
    data.append(bytes, size);
  }
  std::string data;
  int hands = 0;
  bool touched = false;

 private:
  const char* handed_ = nullptr;
  std::string copy_;
};

TEST_P(Records, HandsWholeBatchesToASinkThatWritesBehindAndFillsAnother) {
  std::mt19937 rng(1612);
  for (int round = 0; round < 300; ++round) {
    std::string source = rng() % 2 ? testsupport::MixedText(1 + rng() % 20000, round)
                                   : testsupport::SampleText(1 + rng() % 20000, round);
    if (rng() % 10 == 0) source += std::string(70000 + rng() % 5000, 'x') + "\r\n";  // a run written straight
    const int32_t n = rng() % 4 == 0 ? 41 + static_cast<int32_t>(rng() % 400) : 1 + static_cast<int32_t>(rng() % 40);
    for (records::Layout layout : {records::Layout::kPadded, records::Layout::kWrapped}) {
      const bool wrapped = layout == records::Layout::kWrapped;
      const std::string expected = wrapped ? ReferenceWrappedRecords(source, static_cast<size_t>(n))
                                           : ReferenceRecords(source, static_cast<size_t>(n));
      LateSink out;
      {
        RecordWriter writer(n, out, 64 + rng() % 3000, layout);
        for (size_t at = 0; at < source.size();) {
          const size_t piece = std::min<size_t>(source.size() - at, 1 + rng() % 5000);
          writer.Feed(source.data() + at, piece);
          at += piece;
        }
        writer.Finish();
        EXPECT_EQ(out.data, expected) << "round " << round << " N " << n << (wrapped ? " wrapped" : "");
      }
      EXPECT_FALSE(out.touched) << "round " << round << " N " << n << (wrapped ? " wrapped" : "");
      if (expected.size() > 4000) {
        EXPECT_GT(out.hands, 1) << "round " << round;
      }
    }
  }
}

std::vector<uint64_t> Updates(uint64_t size) {
  StringSource in(std::string(size, 'a'), 7);
  StringSink out;
  std::vector<uint64_t> seen;
  Convert(in, size, 4, out, [&](uint64_t count) { seen.push_back(count); });
  return seen;
}

TEST(Progress, MovesAtEveryMultipleOfTheStep) {
  std::vector<uint64_t> hundred = Updates(100);
  ASSERT_EQ(hundred.size(), 33u);
  for (size_t i = 0; i < hundred.size(); ++i) EXPECT_EQ(hundred[i], 3 * (i + 1));

  std::vector<uint64_t> thirtyTwo = Updates(32);
  ASSERT_EQ(thirtyTwo.size(), 32u);
  EXPECT_EQ(thirtyTwo.back(), 32u);

  std::vector<uint64_t> sixtyFour = Updates(64);
  ASSERT_EQ(sixtyFour.size(), 32u);
  EXPECT_EQ(sixtyFour.front(), 2u);

  // Below 32 bytes the step would be 0: the bar moves at every byte.
  EXPECT_EQ(Updates(5), (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(Updates(0).empty());
}

TEST(Progress, ScalesSizesBeyondThirtyTwoBits) {
  struct Case {
    uint64_t size;
  } cases[] = {{100}, {(1ull << 31) - 1}, {1ull << 31}, {5ull << 30}, {UINT64_MAX / 3}};
  for (const Case& c : cases) {
    Progress p(c.size);
    EXPECT_GT(p.Max(), 0) << c.size;
    EXPECT_EQ(p.Position(c.size), p.Max()) << c.size;
    EXPECT_LE(p.Position(c.size / 2), p.Max() / 2 + 1) << c.size;
    EXPECT_GE(p.Position(c.size / 2), p.Max() / 2 - 1) << c.size;
  }
  EXPECT_EQ(Progress(100).Max(), 100);
  EXPECT_EQ(Progress(100).Position(99), 99);
}

// A source of more than 2 GiB, made on the fly: counts must not wrap at 32 bits.
struct PatternSource : records::Source {
  uint64_t left;
  std::string line;
  size_t at = 0;
  explicit PatternSource(uint64_t size) : left(size), line(std::string(997, 'q') + "\r\n") {}
  size_t Read(char* buffer, size_t size) override {
    size_t n = static_cast<size_t>(std::min<uint64_t>(size, left));
    for (size_t i = 0; i < n;) {
      size_t run = std::min(n - i, line.size() - at);
      line.copy(buffer + i, run, at);
      i += run;
      at = (at + run) % line.size();
    }
    left -= n;
    return n;
  }
};

TEST_P(Records, SourcesBeyondTwoGigabytes) {
  const uint64_t lines = (1ull << 31) / 999 + 5;
  const uint64_t size = lines * 999 + 10;  // ends in a tail of ten 'q'
  PatternSource in(size);
  CountingSink out;
  uint64_t last = 0, updates = 0;
  Convert(in, size, 26, out, [&](uint64_t count) {
    last = count;
    ++updates;
  });
  // 997 bytes pad to 1014 (39 x 26): 17 spaces each.
  EXPECT_EQ(out.bytes, lines * 1014 + 10);
  EXPECT_EQ(out.spaces, lines * 17);
  EXPECT_EQ(updates, size / (size / 32));
  EXPECT_EQ(last, updates * (size / 32));
}

// A workspace made ahead is worked in by the Convert it was made for, and taken, so that no two
// runs share it; one made for other blocks is left alone. Either way the records are those of the
// reference, on a text that crosses many blocks and batches, with lines longer than a block.
TEST_P(Records, WorksInAWorkspaceMadeAheadForItsBlocks) {
  std::mt19937 rng(1216);
  std::string source;
  while (source.size() < 300000) {
    const size_t length = rng() % 10 == 0 ? 70000 + rng() % 5000 : rng() % 90;
    for (size_t i = 0; i < length; ++i) source += "ab \xE0"[rng() % 4];
    source += rng() % 5 ? "\r\n" : "\r";
  }
  for (const records::Layout layout : {records::Layout::kPadded, records::Layout::kWrapped}) {
    const std::string expected = layout == records::Layout::kPadded ? ReferenceRecords(source, 26)
                                                                   : ReferenceWrappedRecords(source, 26);
    for (const size_t block : {size_t{4096}, size_t{64 * 1024}, records::kBlockSize}) {
      SCOPED_TRACE("block " + std::to_string(block));
      records::Workspace workspace = records::PrepareWorkspace(block);
      StringSource in(source);
      StringSink out;
      Convert(in, source.size(), 26, out, nullptr, block, layout, &workspace);
      EXPECT_EQ(out.data, expected);
      EXPECT_FALSE(workspace.block);
      EXPECT_FALSE(workspace.batch);

      records::Workspace other = records::PrepareWorkspace(block * 2);
      StringSource again(source);
      StringSink second;
      Convert(again, source.size(), 26, second, nullptr, block, layout, &other);
      EXPECT_EQ(second.data, expected);
      EXPECT_TRUE(other.block && other.batch);
    }
  }
}

// Block memory: every byte asked for is there and keeps what was written, whichever way the
// memory came (heap below the huge-page size, aligned maps from it), at the edges of its pages.
TEST(BlockMemory, HoldsEveryByteAskedFor) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{512 << 10} - 1, size_t{512 << 10}, size_t{2 << 20} - 1,
                      size_t{2 << 20}, size_t{2 << 20} + 1, size_t{3 << 20} + 256}) {
    std::vector<records::BlockMemory> held;
    for (int i = 0; i < 3; ++i) {  // several at once: none may overlap another
      held.push_back(records::AllocateBlocks(size));
      ASSERT_NE(held.back(), nullptr) << size;
      for (size_t at = 0; at < size; ++at) held.back()[at] = static_cast<char>((at * 7 + i) % 251);
    }
    for (int i = 0; i < 3; ++i)
      for (size_t at = 0; at < size; ++at)
        ASSERT_EQ(held[i][at], static_cast<char>((at * 7 + i) % 251)) << "size " << size << " block " << i << " byte " << at;
  }
}

}  // namespace
