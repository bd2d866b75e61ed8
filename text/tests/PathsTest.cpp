/*
 * Holds the path helpers to tables of paths and expected results: telling full paths from relative
 * ones, trimming, joining and splitting. Trimming and joining run each row twice, as narrow and as
 * wide strings, so that the two forms cannot drift apart; splitting adds one wide case of its own
 * after its table.
 */
#include "text/Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only a path that names its drive or server stands on its own; the rest would be read against
// some current folder.
TEST(Paths, TellsFullPathsFromRelativeOnes) {
  // Two separators need at least one character after them to name a server, so "\\s" is full and
  // "\\" is not. A drive needs a separator after its colon.
  const struct {
    const char* path;
    bool full;
  } cases[] = {
      {"C:\\Program Files\\Quorlane", true}, {"d:/книги", true}, {"C:\\", true}, {"Z:/tmp", true},
      {"\\\\server\\share\\Quorlane", true}, {"\\\\s", true}, {"C:", false}, {"C:Quorlane", false},
      {"\\Quorlane", false}, {"\\\\", false}, {"Quorlane", false}, {"1:\\x", false}, {"", false},
      {"Ж:\\", false},  // a letter of another alphabet names no drive
  };
  for (const auto& c : cases) EXPECT_EQ(paths::IsFullPath(c.path), c.full) << c.path;
}

TEST(Paths, TrimKeepsADrivesRoot) {
  // Trimming stops at three characters, whatever they are: that is what saves "C:\", and also why
  // "ab\" stays whole while "abc\" becomes "abc".
  struct Case {
    const char* path;
    const char* trimmed;
  } cases[] = {
      {"C:\\", "C:\\"},        {"C:/", "C:/"},           {"C:\\\\", "C:\\"},         {"C:\\a\\", "C:\\a"},
      {"C:\\a\\\\/", "C:\\a"}, {"C:\\a/", "C:\\a"},      {"C:\\a", "C:\\a"},         {"\\\\srv\\sh\\", "\\\\srv\\sh"},
      {"\\\\\\\\", "\\\\\\"},  {"ab\\", "ab\\"},         {"abc\\", "abc"},           {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paths::TrimTrailingSeparators(c.path), c.trimmed) << c.path;
    // Widening char by char is right only for ASCII, so rows added here must stay ASCII.
    const std::wstring wide(c.path, c.path + std::char_traits<char>::length(c.path));
    const std::wstring expected(c.trimmed, c.trimmed + std::char_traits<char>::length(c.trimmed));
    EXPECT_EQ(paths::TrimTrailingSeparators(wide), expected) << c.path;
  }
}

TEST(Paths, JoinPutsOneSeparatorWhereNoneIs) {
  // "C:" gets no separator, since "C:\x.txt" would be a different file from "C:x.txt". An empty
  // folder gets none either, or the name would move to the root. An empty name still gets one:
  // "C:\a" becomes "C:\a\".
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"C:\\Quorlane", "ARXIV.EXE", "C:\\Quorlane\\ARXIV.EXE"},
      {"C:\\", "Quorlane", "C:\\Quorlane"},
      {"C:/tmp/", "x", "C:/tmp/x"},
      {"C:", "x.txt", "C:x.txt"},
      {"\\\\srv\\share", "a", "\\\\srv\\share\\a"},
      {"", "QuorHLP.htm", "QuorHLP.htm"},
      {"C:\\a", "", "C:\\a\\"},
      {"C:\\a\\\\", "b", "C:\\a\\\\b"},  // what is there stays: only a missing separator is added
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paths::Join(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
    // Held in named strings because begin and end must come from the same object.
    const std::string folder = c.folder, name = c.name, joined = c.joined;
    EXPECT_EQ(paths::Join(std::wstring(folder.begin(), folder.end()), std::wstring(name.begin(), name.end())),
              std::wstring(joined.begin(), joined.end()));
  }
}

TEST(Paths, SplitFindsTheRootAndTheNames) {
  using Names = std::vector<std::string>;
  // Under the first rules a slash is an ordinary character and a server is no root, so "C:/a/b"
  // leaves the one name "/a/b". Under the second the same path gives "a" and "b". Either way a
  // drive's root comes back with a backslash, even for "c:", and empty names between doubled
  // separators are dropped.
  const paths::SplitRules asTyped{}, asTheSystem{.slashSeparates = true, .networkRoot = true};
  struct Case {
    const char* path;
    paths::SplitRules rules;
    const char* root;
    Names names;
  } cases[] = {
      {"C:\\a\\b", asTyped, "C:\\", {"a", "b"}},
      {"C:a\\b", asTyped, "C:\\", {"a", "b"}},
      {"c:", asTyped, "c:\\", {}},
      {"C:\\", asTyped, "C:\\", {}},
      {"C:\\a\\\\b\\", asTyped, "C:\\", {"a", "b"}},
      {"C:\\a/b", asTyped, "C:\\", {"a/b"}},
      {"C:/a/b", asTyped, "C:\\", {"/a/b"}},
      {"\\\\srv\\share\\x", asTyped, "", {"srv", "share", "x"}},
      {"a\\b", asTyped, "", {"a", "b"}},
      {"", asTyped, "", {}},
      {"C:/a/b", asTheSystem, "C:\\", {"a", "b"}},
      {"C:\\a/b\\", asTheSystem, "C:\\", {"a", "b"}},
      {"\\\\srv\\share\\x\\y", asTheSystem, "\\\\srv\\share\\", {"x", "y"}},
      {"//srv/share/x", asTheSystem, "\\\\srv\\share\\", {"x"}},
      {"\\\\srv\\share", asTheSystem, "\\\\srv\\share\\", {}},
      {"\\\\srv\\", asTheSystem, "\\\\srv\\\\", {}},
      {"\\\\srv", asTheSystem, "", {"srv"}},
      {"a\\b", asTheSystem, "", {"a", "b"}},
  };
  for (const Case& c : cases) {
    const paths::PathParts<std::string> parts = paths::Split(c.path, c.rules);
    EXPECT_EQ(parts.root, c.root) << c.path;
    EXPECT_EQ(parts.names, c.names) << c.path;
  }
  // Letters outside ASCII, with a slash closing the share: the root comes back with a backslash in
  // its place.
  const paths::PathParts<std::wstring> wide = paths::Split(std::wstring(L"\\\\сервер\\общая/папка"), asTheSystem);
  EXPECT_EQ(wide.root, L"\\\\сервер\\общая\\");
  EXPECT_EQ(wide.names, std::vector<std::wstring>{L"папка"});
}

}  // namespace
