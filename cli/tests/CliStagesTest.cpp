// The parts of the command line: the output name, UTF-8 to 1251, lone LF line ends, and the
// reading ahead on a thread of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "cli/Messages.h"
#include "engine/ReadAhead.h"
#include "engine/Records.h"
#include "tests/support/Reference.h"
#include "tests/support/Strings.h"
#include "text/CodePage.h"
#include "text/LineEnds.h"
#include "text/Utf8To1251.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

using line_ends::LoneLfSource;
using handoff::ReadAhead;
using codepage::RecodeError;
using codepage::To1251;
using testsupport::ReadAll;
using testsupport::StringSink;
using testsupport::StringSource;

// --from-utf8's stage: the one decoder, its faults worded as quorlane-cli words them.
codepage::Utf8To1251 FromUtf8(records::Source& in, const std::string& name, size_t block = 1 << 20) {
  return codepage::Utf8To1251(
      in, [name](const codepage::Fault& fault) { return cli::messages::RecodeFault(name, fault); }, block);
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The system's own idea of code page 1251, to check the table against: the byte of a code
// point, or -1 when there is none.
#ifdef _WIN32
int System1251(char32_t c) {
  wchar_t wide = static_cast<wchar_t>(c);
  char byte;
  BOOL defaulted = FALSE;
  int n = WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, &wide, 1, &byte, 1, nullptr, &defaulted);
  if (n != 1 || defaulted) return -1;
  return static_cast<unsigned char>(byte);
}
#else
int System1251(char32_t c) {
  static iconv_t cd = iconv_open("CP1251", "UTF-32LE");
  char in[4] = {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16), 0};
  char out[4];
  char* inp = in;
  char* outp = out;
  size_t inLeft = 4, outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || outp - out != 1)
    return -1;
  return static_cast<unsigned char>(out[0]);
}
#endif

TEST(CodePage, TableAgreesWithTheSystem) {
  int mapped = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    int system = System1251(c);
    if (c == 0x98) continue;  // unassigned in 1251; some systems pass the C1 control through
    ASSERT_EQ(To1251(c), system) << "U+" << std::hex << static_cast<uint32_t>(c);
    mapped += system >= 0;
  }
  EXPECT_EQ(mapped, 255);  // every byte but the unassigned 0x98
  EXPECT_EQ(To1251(0x1F600), -1);
}

TEST(FromUtf8Option, ConvertsEveryCharacterOfTheCodePageInAnyBlocks) {
  std::string utf8, expected;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 0x98) continue;
    for (char32_t c = 0; c < 0x2200; ++c) {
      if (To1251(c) == byte) {
        utf8 += Utf8(c);
        if (c != 0x00AD) expected += static_cast<char>(byte);  // a soft hyphen never reaches the player
      }
    }
  }
  ASSERT_EQ(expected.size(), 254u);
  for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{1} << 20}) {
    for (size_t readSize : {size_t{1}, size_t{7}, size_t{4096}}) {
      StringSource in("\xEF\xBB\xBF" + utf8 + utf8, block);
      auto filter = FromUtf8(in, "t.txt", block);
      EXPECT_EQ(ReadAll(filter, readSize), expected + expected) << block << " " << readSize;
    }
  }
  // Text that is ASCII only passes unchanged; so does an empty text.
  StringSource ascii("ab\r\ncd\n");
  auto plain = FromUtf8(ascii, "t.txt");
  EXPECT_EQ(ReadAll(plain, 3), "ab\r\ncd\n");
  StringSource empty("");
  auto none = FromUtf8(empty, "t.txt");
  EXPECT_EQ(ReadAll(none, 3), "");
}

TEST(FromUtf8Option, RefusesWhatTheCodePageCannotHoldNamingThePlace) {
  struct Case {
    std::string text;
    const char* where;  // the offset as the message words it
    const char* what;
  } cases[] = {
      {"ab\xC3\xA9", "смещение 2:", "U+00E9 «é»"},
      {"Привет 😀", "смещение 13:", "U+1F600"},
      {"ab\xC2\x98", "смещение 2:", "U+0098 нет"},
      {"x\xEF\xBB\xBF", "смещение 1:", "U+FEFF"},  // a byte order mark is only dropped at the start
      {"ab\xC3(", "смещение 2:", "байты C3 28"},
      {"\xC0\x80", "смещение 0:", "байты C0"},  // overlong
      {"a\xE0\x80\xAF", "смещение 1:", "байты E0 80 AF"},  // overlong
      {"\xED\xA0\x80", "смещение 0:", "байты ED A0 80"},  // a surrogate
      {"\xF4\x90\x80\x80", "смещение 0:", "байты F4 90 80 80"},  // beyond U+10FFFF
      {"a\x80", "смещение 1:", "байты 80"},
      {"\xFF", "смещение 0:", "байты FF"},
      {"ab\xD0", "смещение 2:", "байты D0"},  // the text ends inside a character
      {"ab\xE2\x82", "смещение 2:", "байты E2 82"},
      {std::string(3000, 'a') + "\xC3\xA9", "смещение 3000:", "U+00E9"},
  };
  for (const Case& c : cases) {
    for (size_t block : {size_t{1}, size_t{7}, size_t{1} << 20}) {
      StringSource in(c.text, block);
      auto filter = FromUtf8(in, "глава.txt", block);
      try {
        ReadAll(filter, 5);
        ADD_FAILURE() << "accepted: " << c.text;
      } catch (const RecodeError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("\"глава.txt\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.where), std::string::npos) << message;
        EXPECT_NE(message.find(c.what), std::string::npos) << message;
      }
    }
  }
}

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

// Reads of uneven sizes (a pipe gives what its writer has put), then the end or a failure.
struct UnevenSource : records::Source {
  std::string data;
  size_t at = 0;
  size_t turn = 0;
  bool failAtEnd = false;
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> failed = std::make_shared<std::atomic<bool>>(false);
  UnevenSource(std::string d, bool fail) : data(std::move(d)), failAtEnd(fail) {}
  size_t Read(char* buffer, size_t size) override {  // reads of 1, 8, 2, 9, 3, ... bytes
    ++*reads;
    size_t n = std::min({size, size_t{1} + (turn++ * 7) % 13, data.size() - at});
    if (n == 0 && failAtEnd) {
      *failed = true;
      throw records::FileError("Ошибка чтения файла \"т.txt\": Input/output error");
    }
    data.copy(buffer, n, at);
    at += n;
    return n;
  }
};

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 131 % 251);
  return s;
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 20000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

TEST(ReadAhead, HandsOverEveryByteInOrderByBlockOrByCopy) {
  const std::string text = Pattern(5000);
  for (size_t blockSize : {size_t{1}, size_t{5}, size_t{64}, size_t{1} << 20})
    for (size_t blocks : {size_t{0}, size_t{2}, size_t{3}}) {  // 0: no reader thread
      ReadAhead byBlock(std::make_unique<UnevenSource>(text, false), false, blockSize, blocks);
      std::string got;
      for (ReadAhead::Block b = byBlock.Next(); b.size != 0; b = byBlock.Next()) {
        EXPECT_LE(b.size, blockSize);
        got.append(b.data, b.size);
      }
      EXPECT_EQ(got, text) << "blocks of " << blockSize << " x" << blocks;
      EXPECT_EQ(byBlock.Count(), text.size());
      EXPECT_EQ(byBlock.Next().size, 0u) << "the end stays the end";

      ReadAhead byCopy(std::make_unique<UnevenSource>(text, false), true, blockSize, blocks);
      EXPECT_EQ(ReadAll(byCopy, 3), text) << "copied, blocks of " << blockSize << " x" << blocks;
    }
}

TEST(ReadAhead, AFailureOnTheReaderComesAfterTheBytesReadBeforeIt) {
  struct Case {
    size_t length, blockSize;
    bool failedFirst;  // the converting thread takes nothing until the reader has failed (the
                       // text takes fewer reads than the ring has blocks)
  } cases[] = {{9, 16, true}, {1, 16, true}, {0, 16, true}, {300, 4, false}, {300, 1000, false}};
  for (const Case& c : cases) {
    const std::string text = Pattern(c.length);
    auto source = std::make_unique<UnevenSource>(text, true);
    std::shared_ptr<std::atomic<bool>> failed = source->failed;
    ReadAhead in(std::move(source), false, c.blockSize, 3);
    if (c.failedFirst) {
      ASSERT_TRUE(WaitFor([&] { return failed->load(); }));
    }
    std::string got;
    try {
      for (ReadAhead::Block b = in.Next(); b.size != 0; b = in.Next()) got.append(b.data, b.size);
      ADD_FAILURE() << "the failure was taken for the end";
    } catch (const records::FileError& e) {
      EXPECT_STREQ(e.what(), "Ошибка чтения файла \"т.txt\": Input/output error");
    }
    EXPECT_EQ(got, text) << c.length << " bytes in blocks of " << c.blockSize;
    EXPECT_THROW(in.Next(), records::FileError) << "asked again, it fails again";

    auto copiedSource = std::make_unique<UnevenSource>(text, true);
    failed = copiedSource->failed;
    ReadAhead copied(std::move(copiedSource), true, c.blockSize, 3);
    if (c.failedFirst) {
      ASSERT_TRUE(WaitFor([&] { return failed->load(); }));
    }
    std::string part;
    char buffer[7];
    EXPECT_THROW(
        for (;;) {
          size_t n = copied.Read(buffer, sizeof buffer);
          if (n == 0) break;
          part.append(buffer, n);
        },
        records::FileError);
    EXPECT_EQ(part, text) << c.length << " bytes copied, blocks of " << c.blockSize;
  }
}

TEST(ReadAhead, ReadsNoFurtherThanItsBlocksAndStopsWhenDropped) {
  // A source that never ends: the reader fills the ring and waits for a block to come back.
  auto endless = std::make_unique<UnevenSource>(std::string(1 << 20, 'x'), false);
  std::shared_ptr<std::atomic<int>> reads = endless->reads;
  {
    ReadAhead in(std::move(endless), false, 16, 3);
    ASSERT_NE(in.Next().size, 0u);
    EXPECT_TRUE(WaitFor([&] { return *reads == 3; })) << *reads << " reads";
  }
  EXPECT_EQ(*reads, 3) << "the held block and two ahead, and no read after the stop";
}

TEST(ReadAhead, APipeThatKeepsItsReaderWaitingDoesNotHoldUpTheStop) {
  // A read that returns only when the test says so, as on a pipe whose writer has gone quiet.
  struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    bool waiting = false;
    bool sourceGone = false;
  };
  struct WaitingSource : records::Source {
    std::shared_ptr<Gate> gate;
    explicit WaitingSource(std::shared_ptr<Gate> g) : gate(std::move(g)) {}
    ~WaitingSource() override {
      std::lock_guard<std::mutex> hold(gate->lock);
      gate->sourceGone = true;
    }
    size_t Read(char* buffer, size_t) override {
      std::unique_lock<std::mutex> hold(gate->lock);
      gate->waiting = true;
      gate->opened.wait(hold, [&] { return gate->open; });
      buffer[0] = 'z';
      return 1;
    }
  };
  auto gate = std::make_shared<Gate>();
  {
    ReadAhead in(std::make_unique<WaitingSource>(gate), true, 16, 2);
    EXPECT_TRUE(WaitFor([&] {
      std::lock_guard<std::mutex> hold(gate->lock);
      return gate->waiting;
    }));
  }  // dropped while its read waits: this returns at once
  {
    std::lock_guard<std::mutex> hold(gate->lock);
    EXPECT_FALSE(gate->sourceGone) << "the waiting read still has its source";
    gate->open = true;
  }
  gate->opened.notify_all();
  EXPECT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> hold(gate->lock);
    return gate->sourceGone;
  })) << "the reader ends once its read returns, and frees the source";
}

}  // namespace
