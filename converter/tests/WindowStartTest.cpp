// The window's start, natively: which stored settings it takes, and which arguments are files.
#include "converter/WindowStart.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using window_start::FromStored;
using window_start::Settings;

TEST(WindowStart, StoredSettingsAreTakenOnlyWhenTheBoxWouldTakeThem) {
  struct Case {
    const char* name;
    std::optional<uint32_t> recordLength, wrapWords;
    int32_t n;
    bool wrap;
  };
  const Case cases[] = {
      {"nothing stored: the first start", std::nullopt, std::nullopt, 26, false},
      {"both stored", 40u, 1u, 40, true},
      {"wrap stored off", 12u, 0u, 12, false},
      {"the smallest N", 1u, std::nullopt, 1, false},
      {"the largest N", 2147483647u, std::nullopt, 2147483647, false},
      {"N 0", 0u, 1u, 26, true},
      {"N beyond the box's range", 2147483648u, 1u, 26, true},
      {"N all ones: -1 as a signed number", 0xFFFFFFFFu, 0u, 26, false},
      {"wrap neither 0 nor 1", 30u, 2u, 30, false},
      {"wrap all ones", 30u, 0xFFFFFFFFu, 30, false},
      {"only wrap stored", std::nullopt, 1u, 26, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings settings = FromStored(c.recordLength, c.wrapWords);
    EXPECT_EQ(settings.recordLength, c.n);
    EXPECT_EQ(settings.wrapWords, c.wrap);
  }
}

TEST(WindowStart, TheJoiningIsKeptApartFromTheWrap) {
  struct Case {
    const char* name;
    std::optional<uint32_t> wrapWords, joinLines;
    bool wrap, join;
  };
  const Case cases[] = {
      {"nothing stored: both off", std::nullopt, std::nullopt, false, false},
      {"joining on, wrap not stored", std::nullopt, 1u, false, true},
      {"joining off, wrap on", 1u, 0u, true, false},
      {"both on", 1u, 1u, true, true},
      {"joining neither 0 nor 1", 1u, 2u, true, false},
      {"joining all ones", 0u, 0xFFFFFFFFu, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings settings = FromStored(40u, c.wrapWords, c.joinLines);
    EXPECT_EQ(settings.recordLength, 40);
    EXPECT_EQ(settings.wrapWords, c.wrap);
    EXPECT_EQ(settings.joinLines, c.join);
  }
  for (bool join : {false, true})
    EXPECT_EQ(FromStored(std::nullopt, std::nullopt, window_start::StoredJoinLines(join)).joinLines, join);
  EXPECT_EQ(window_start::StoredJoinLines(true), 1u);
  EXPECT_EQ(window_start::StoredJoinLines(false), 0u);
}

TEST(WindowStart, WhatIsStoredReadsBackAsItWasSet) {
  for (int32_t n : {1, 26, 1000, 2147483647})
    for (bool wrap : {false, true}) {
      const Settings settings =
          FromStored(window_start::StoredRecordLength(n), window_start::StoredWrapWords(wrap));
      EXPECT_EQ(settings.recordLength, n);
      EXPECT_EQ(settings.wrapWords, wrap);
    }
  EXPECT_EQ(window_start::StoredWrapWords(true), 1u);
  EXPECT_EQ(window_start::StoredWrapWords(false), 0u);
  EXPECT_EQ(window_start::StoredHyphenate(true), 1u);
  EXPECT_EQ(window_start::StoredHyphenate(false), 0u);
}

// The hyphenation flag, like the wrap flag: 0 or 1, anything else or nothing the first start's
// (clear), whatever the other values are; it and the joining flag never take each other's value.
TEST(WindowStart, TheHyphenationFlagIsReadAsTheWrapFlagIs) {
  struct Case {
    std::optional<uint32_t> stored;
    bool hyphenate;
  } cases[] = {{std::nullopt, false}, {0u, false}, {1u, true}, {2u, false}, {0xFFFFFFFFu, false}};
  for (const Case& c : cases)
    for (bool wrap : {false, true})
      for (bool join : {false, true}) {
        const Settings settings = FromStored(40u, window_start::StoredWrapWords(wrap),
                                             window_start::StoredJoinLines(join), c.stored);
        EXPECT_EQ(settings.hyphenate, c.hyphenate) << (c.stored ? *c.stored : 99u);
        EXPECT_EQ(settings.joinLines, join);
        EXPECT_EQ(settings.wrapWords, wrap);
        EXPECT_EQ(settings.recordLength, 40);
      }
  EXPECT_EQ(window_start::StoredRecordLength(26), 26u);
}

TEST(WindowStart, ArgumentsThatBeginWithASlashAreSwitchesAndTheRestFiles) {
  using Arguments = std::vector<std::string>;
  struct Case {
    const char* name;
    Arguments arguments, files;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"the desktop shortcut's switch", {"/H"}, {}},
      {"a book dropped on the shortcut", {"/H", "C:\\Книги\\Война и мир.txt"}, {"C:\\Книги\\Война и мир.txt"}},
      {"Send to with several books, in their order",
       {"D:\\b.txt", "/x", "C:\\a.txt", "relative name.txt"},
       {"D:\\b.txt", "C:\\a.txt", "relative name.txt"}},
      {"a lone slash and an empty argument", {"/", ""}, {}},
      {"a dash is no switch here", {"-n"}, {"-n"}},
      {"a UNC path", {"\\\\server\\share\\book.txt"}, {"\\\\server\\share\\book.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(window_start::SourceFiles(c.arguments), c.files);
  }
}

}  // namespace
