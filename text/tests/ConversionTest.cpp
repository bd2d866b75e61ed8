#include "text/Conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ReadAhead.h"
#include "engine/Records.h"
#include "engine/WriteBehind.h"
#include "tests/support/Reference.h"
#include "tests/support/Strings.h"

namespace {

using conversion::Settings;
using records::Layout;

std::string Wording(const codepage::Fault& fault) { return "fault at byte " + std::to_string(fault.offset); }

// A case: the source as the user has it, and the player's 1251 text worked out from it by hand,
// which the reference then turns into records.
struct Case {
  const char* name;
  std::string source;
  int32_t n;
  Layout layout;
  bool fromUtf8;
  bool loneLf;
  bool replace;
  std::string text1251;
  uint64_t replaced;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"plain 1251 padded", "ab\r\ncdefg\r\n\r\nh", 4, Layout::kPadded, false, false, false,
       "ab\r\ncdefg\r\n\r\nh", 0},
      {"plain 1251 wrapped", "ab cdef\r\nabcd \r\nab cdef gh", 4, Layout::kWrapped, false, false, false,
       "ab cdef\r\nabcd \r\nab cdef gh", 0},
      // П р и в е т: D0 9F, D1 80, D0 B8, D0 B2, D0 B5, D1 82 -> CF F0 E8 E2 E5 F2.
      {"UTF-8 Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\nab", 5, Layout::kPadded, true, false,
       false, "\xCF\xF0\xE8\xE2\xE5\xF2\r\nab", 0},
      // é (C3 A9) and ﬁ (EF AC 81) are not in 1251: e and fi with consent.
      {"UTF-8 replaced", "caf\xC3\xA9 \xEF\xAC\x81n\r\n", 3, Layout::kWrapped, true, false, true, "cafe fin\r\n", 2},
      // A lone LF is a line end; an empty line of a lone LF a line of one space.
      {"lone LF", "ab\n\ncd\r\nef", 3, Layout::kPadded, false, true, false, "ab\r\n \r\ncd\r\nef", 0},
      {"UTF-8 with lone LF", "\xD0\x90\nb", 2, Layout::kPadded, true, true, false, "\xC0\r\nb", 0},
  };
  return cases;
}

Settings SettingsOf(const Case& c, size_t blockSize) {
  Settings s{.n = c.n, .layout = c.layout, .fromUtf8 = c.fromUtf8, .loneLf = c.loneLf, .blockSize = blockSize};
  if (c.fromUtf8) s.recodeFault = Wording;
  if (c.replace) s.replaceMissing = [](const codepage::Fault&) { return true; };
  return s;
}

std::string Expected(const Case& c) {
  return c.layout == Layout::kWrapped ? testsupport::ReferenceWrappedRecords(c.text1251, static_cast<size_t>(c.n))
                                      : testsupport::ReferenceRecords(c.text1251, static_cast<size_t>(c.n));
}

// Every way in: a plain source, a read-ahead's blocks (fed as read when nothing recodes them), a
// writer and memory made ahead; small blocks and reads, so that lines and characters are cut.
TEST(Conversion, EveryCaseEveryWayInGivesTheReferenceRecords) {
  for (const Case& c : Cases()) {
    for (size_t blockSize : {size_t{3}, size_t{64}}) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(blockSize));
      const Settings settings = SettingsOf(c, blockSize);
      {
        testsupport::StringSource in(c.source, 2);
        testsupport::StringSink out;
        EXPECT_EQ(conversion::Run(in, c.source.size(), out, settings), c.replaced);
        EXPECT_EQ(out.data, Expected(c));
      }
      {
        handoff::ReadAhead ahead(std::make_unique<testsupport::StringSource>(c.source, 5), false, blockSize, 2);
        testsupport::StringSink out;
        EXPECT_EQ(conversion::Run(ahead, c.source.size(), out, settings), c.replaced);
        EXPECT_EQ(out.data, Expected(c));
      }
      {
        testsupport::StringSource in(c.source);
        testsupport::StringSink out;
        records::Workspace workspace = records::PrepareWorkspace(blockSize);
        handoff::WriteBehind writer;
        EXPECT_EQ(conversion::Run(in, c.source.size(), out, settings, nullptr,
                                  {.workspace = &workspace, .writer = &writer}),
                  c.replaced);
        EXPECT_EQ(out.data, Expected(c));
        EXPECT_FALSE(workspace.block) << "the memory made ahead is not worked in";
      }
    }
  }
}

// Without consent a character that 1251 lacks stops the text, worded by the caller; so does a
// byte that no UTF-8 text holds, with consent or without.
TEST(Conversion, WhatCannotBeRecodedStopsTheText) {
  struct Stop {
    std::string source;
    bool replace;
    const char* wording;
  };
  for (const Stop& s : {Stop{"ab\r\ncaf\xC3\xA9", false, "fault at byte 7"}, Stop{"abc\xFF", true, "fault at byte 3"}}) {
    SCOPED_TRACE(s.wording);
    Case c{"", s.source, 4, Layout::kPadded, true, false, s.replace, "", 0};
    testsupport::StringSource in(s.source);
    testsupport::StringSink out;
    try {
      conversion::Run(in, s.source.size(), out, SettingsOf(c, 64));
      ADD_FAILURE() << "not stopped";
    } catch (const codepage::RecodeError& e) {
      EXPECT_EQ(std::string(e.what()), s.wording);
    }
  }
}

// The question about characters that 1251 lacks is asked once, at the first, and its answer kept.
TEST(Conversion, AsksOnceAboutMissingCharacters) {
  const std::string source = "\xC3\xA9\xC3\xA9 x \xC3\xA9";  // é é x é
  int asked = 0;
  Settings s{.n = 2, .fromUtf8 = true, .blockSize = 4};
  s.recodeFault = Wording;
  s.replaceMissing = [&](const codepage::Fault& fault) {
    ++asked;
    EXPECT_EQ(fault.offset, 0u);
    return true;
  };
  testsupport::StringSource in(source, 1);
  testsupport::StringSink out;
  EXPECT_EQ(conversion::Run(in, source.size(), out, s), 3u);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(out.data, "ee x e");
}

// Recoded, the progress counts the source's bytes: a text of two-byte letters reaches past the
// half of its size, which the engine's own count (one byte a letter) never does.
TEST(Conversion, ProgressFollowsTheSourceNotTheEngine) {
  std::string source;
  for (int i = 0; i < 4096; ++i) source += "\xD0\x96";  // Ж
  for (const bool throughReadAhead : {false, true}) {
    SCOPED_TRACE(throughReadAhead ? "read ahead" : "plain source");
    Settings s{.n = 26, .fromUtf8 = true, .blockSize = 64};
    s.recodeFault = Wording;
    std::vector<uint64_t> seen;
    testsupport::StringSink out;
    const auto onProgress = [&](uint64_t bytes) { seen.push_back(bytes); };
    if (throughReadAhead) {
      handoff::ReadAhead ahead(std::make_unique<testsupport::StringSource>(source, 100), false, 64, 0);
      conversion::Run(ahead, source.size(), out, s, onProgress);
    } else {
      testsupport::StringSource in(source, 100);
      conversion::Run(in, source.size(), out, s, onProgress);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.back(), source.size() / 2);
    EXPECT_LE(seen.back(), source.size());
    EXPECT_EQ(out.data, std::string(4096, '\xC6'));  // Ж in 1251; no line end: the tail as it is
  }
}

// Unrecoded, the progress is the engine's count: every multiple of size div 32.
TEST(Conversion, ProgressStepsOfAPlainText) {
  const std::string source(64, 'a');
  Settings s{.n = 8, .blockSize = 5};
  std::vector<uint64_t> seen;
  testsupport::StringSource in(source, 5);
  testsupport::StringSink out;
  conversion::Run(in, source.size(), out, s, [&](uint64_t bytes) { seen.push_back(bytes); });
  std::vector<uint64_t> expected;
  for (uint64_t at = 2; at <= 64; at += 2) expected.push_back(at);
  EXPECT_EQ(seen, expected);
}

// N: 26 until someone says otherwise, and never below 1.
TEST(Conversion, RecordLengthRules) {
  EXPECT_EQ(conversion::kDefaultLength, 26);
  EXPECT_EQ(Settings{}.n, 26);
  struct Length {
    int32_t n;
    bool allowed;
  };
  for (const Length& l : {Length{INT32_MIN, false}, Length{-1, false}, Length{0, false}, Length{1, true},
                          Length{26, true}, Length{INT32_MAX, true}}) {
    SCOPED_TRACE(l.n);
    EXPECT_EQ(conversion::IsRecordLength(l.n), l.allowed);
  }
}

}  // namespace
