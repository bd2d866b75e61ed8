// quorlane-cli's own part of a conversion's stages: --from-utf8's decoder, its faults worded as
// the program words them (the file's name, the offset, the character or the bytes).
#include "cli/Messages.h"
#include "tests/support/Strings.h"
#include "text/Utf8To1251.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::ReadAll;
using testsupport::StringSource;

// --from-utf8's stage: the one decoder, its faults worded as quorlane-cli words them.
codepage::Utf8To1251 FromUtf8(records::Source& in, const std::string& name, size_t block = 1 << 20) {
  return codepage::Utf8To1251(
      in, [name](const codepage::Fault& fault) { return cli::messages::RecodeFault(name, fault); }, block);
}

TEST(FromUtf8Option, WordsAFaultWithTheFileTheOffsetAndWhatIsThere) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"ab\xC3\xA9", "Файл \"глава.txt\", смещение 2: символа U+00E9 «é» нет в кодировке 1251"},
      {"Привет 😀", "Файл \"глава.txt\", смещение 13: символа U+1F600 «😀» нет в кодировке 1251"},
      // A control character is named, not shown.
      {"ab\xC2\x98", "Файл \"глава.txt\", смещение 2: символа U+0098 нет в кодировке 1251"},
      {"ab\xC3(", "Файл \"глава.txt\", смещение 2: это не UTF-8 (байты C3 28)"},
      {"a\xE0\x80\xAF", "Файл \"глава.txt\", смещение 1: это не UTF-8 (байты E0 80 AF)"},
      {"ab\xD0", "Файл \"глава.txt\", смещение 2: это не UTF-8 (байты D0)"},
  };
  for (const Case& c : cases) {
    for (size_t block : {size_t{1}, size_t{1} << 20}) {
      StringSource in(c.text, block);
      auto filter = FromUtf8(in, "глава.txt", block);
      try {
        ReadAll(filter, 5);
        ADD_FAILURE() << "accepted: " << c.text;
      } catch (const codepage::RecodeError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
    }
  }
}

}  // namespace
