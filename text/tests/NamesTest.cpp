/*
 * Holds path splitting, proposed output names and integer reading to tables of inputs and
 * written-out answers. A loop in each test feeds the rows to the function, and a mismatch is
 * recorded without stopping the loop, so one run shows the wrong rows together. The tests share no
 * state and can run in any order.
 */
#include "text/Integer.h"
#include "text/Names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Names, PartsOfAPath) {
  struct Case {
    const char* path;
    const char* folder;
    const char* file;
  };
  // The separator before the name is dropped when it is single and not the root's:
  // "D:\Prog\conv.exe" gives "D:\Prog", but "D:\conv.exe" keeps "D:\", since "D:" alone would mean
  // the drive's current folder.
  const Case cases[] = {
      {"D:\\Prog\\conv.exe", "D:\\Prog", "conv.exe"},
      {"D:\\conv.exe", "D:\\", "conv.exe"},
      {"D:/Prog/conv.exe", "D:/Prog", "conv.exe"},
      {"D:\\my.dir\\readme", "D:\\my.dir", "readme"},
      {"\\\\server\\share\\conv.exe", "\\\\server\\share", "conv.exe"},
      {"D:\\Prog\\\\conv.exe", "D:\\Prog\\\\", "conv.exe"},  // after a separator it stays
      {"D:conv.exe", "D:", "conv.exe"},
      {"\\conv.exe", "\\", "conv.exe"},
      {"conv.exe", "", "conv.exe"},
      {"D:\\Prog\\", "D:\\Prog", ""},
      {"C:\\Мои файлы\\Тексты для плейера.txt", "C:\\Мои файлы", "Тексты для плейера.txt"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names::FolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(names::FileNamePart(c.path), c.file) << c.path;
  }
}

TEST(Names, ProposalPutsTheUnderscoreBeforeTheLastDot) {
  // With no dot to stand before, the underscore goes in front: "readme" gives "_readme", and an
  // empty name still gives "_".
  const std::pair<const char*, const char*> cases[] = {
      {"text.txt", "text_.txt"},   {"a.b.txt", "a.b_.txt"},
      {"name.", "name_."},         {".txt", "_.txt"},
      {"readme", "_readme"},       {"Мой текст.txt", "Мой текст_.txt"},
      {"", "_"},
  };
  for (const auto& [source, proposal] : cases) EXPECT_EQ(names::ProposeTargetName(source), proposal);
  // Only the name is searched: a dot in a folder plays no part.
  EXPECT_EQ(names::ProposeTargetName(names::FileNamePart("D:\\my.dir\\readme")), "_readme");
}

TEST(Names, WholePathProposalKeepsTheFolder) {
  // The dot is looked for after the last separator or drive colon. Searching the whole path would
  // turn "D:\my.dir\readme" into "D:\my_.dir\readme", a file in another folder.
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"text.txt", "text_.txt"},
      {"a.b.txt", "a.b_.txt"},
      {"name.", "name_."},
      {".txt", "_.txt"},
      {"readme", "_readme"},
      {"D:\\my.dir\\readme", "D:\\my.dir\\_readme"},
      {"D:\\my.dir\\notes.txt", "D:\\my.dir\\notes_.txt"},
      {"/home/u/my.dir/readme", "/home/u/my.dir/_readme"},
      {"C:text", "C:_text"},
      {"D:\\", "D:\\_"},
      {"Тексты/глава.1.txt", "Тексты/глава.1_.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(names::ProposeTargetPath(c.source), c.expected) << c.source;
}

TEST(Names, ABookProposesATextOfItsNameWithoutTheBooksEndings) {
  // ".fb2.zip" goes as a single ending, in any letter case, while "x.zip.fb2" loses just ".fb2". A
  // name without a dot gets its underscore at the end here, "readme_.txt", unlike the plain
  // proposal.
  const std::pair<std::string, std::string> cases[] = {
      {"Война и мир.fb2.zip", "Война и мир_.txt"},
      {"Война и мир.fb2", "Война и мир_.txt"},
      {"BOOK.FB2.ZIP", "BOOK_.txt"},
      {"Book.Epub", "Book_.txt"},
      {"archive.zip", "archive_.txt"},
      {"a.fb2.epub", "a.fb2_.txt"},   // only one ending goes
      {"book.xml", "book_.txt"},      // a book by its content with another name
      {"readme", "readme_.txt"},
      {".fb2", "_.txt"},
      {"x.zip.fb2", "x.zip_.txt"},
  };
  for (const auto& [source, proposal] : cases) EXPECT_EQ(names::ProposeBookTargetName(source), proposal) << source;
  EXPECT_EQ(names::ProposeBookTargetPath("D:\\my.fb2\\Книга.fb2.zip"), "D:\\my.fb2\\Книга_.txt");
  EXPECT_EQ(names::ProposeBookTargetPath("/home/u/b.epub"), "/home/u/b_.txt");
}

TEST(Integer, ReadsWhatTheStandardConversionAccepts) {
  // The sign comes before the base prefix: $ or 0x for 16, & for 8, % for 2. So "&32" is 3*8+2 =
  // 26 and "%11010" is 16+8+2 = 26. Leading zeros do not count towards overflow, however many
  // there are.
  const std::pair<const char*, int32_t> cases[] = {
      {"26", 26},
      {" 26", 26},
      {"\t \t26", 26},
      {"+26", 26},
      {"-26", -26},
      {"0", 0},
      {"007", 7},
      {"$1A", 26},
      {"$ff", 255},
      {"0x1a", 26},
      {"0X1A", 26},
      {"-$10", -16},
      {"&32", 26},
      {"%11010", 26},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$7FFFFFFF", 2147483647},
      {"-$80000000", INT32_MIN},
      {"00000000000000000000026", 26},
  };
  for (const auto& [text, value] : cases) {
    // Caught inside the loop, a refused row becomes one failure and the rows after it still run.
    try {
      EXPECT_EQ(numbers::ReadInteger(text), value) << text;
    } catch (const numbers::InvalidInteger& e) {
      ADD_FAILURE() << text << ": " << e.what();
    }
  }
}

TEST(Integer, RefusesEverythingElseNamingTheText) {
  // Blanks are accepted in front but not behind, and a line feed is no blank. "$80000000" is out
  // of range rather than wrapped to a negative number, though "-$80000000" is accepted.
  const char* cases[] = {
      "",   " ",     "26 ",        "26\t",       "2 6",        "abc",       "26a",
      "-",  "+",     "+-1",        "--1",        "$",          "0x",        "&",
      "%",  "&8",    "%2",         "1A",         "x1A",        "$ 1",       " - 1",
      "1e3", "2147483648", "-2147483649", "$80000000", "99999999999999999999", "\n26",
  };
  for (const char* text : cases) {
    try {
      int32_t value = numbers::ReadInteger(text);
      // Reached only when the text was read without an exception.
      ADD_FAILURE() << "\"" << text << "\" read as " << value;
    } catch (const numbers::InvalidInteger& e) {
      EXPECT_EQ(std::string(e.what()), "\"" + std::string(text) + "\" is an invalid integer");
    }
  }
}

}  // namespace
