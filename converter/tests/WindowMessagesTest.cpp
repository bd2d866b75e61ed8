// The window's wording of a text's faults: the line, and the character or the bytes, in the
// window's own Russian texts, written out here by hand.
#include "converter/WindowMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowMessages, WordsEachKindOfRecodeFault) {
  codepage::Fault notIn1251{};
  notIn1251.kind = codepage::Fault::Kind::kNotIn1251;
  notIn1251.line = 3;
  notIn1251.code = U'\u6F22';
  EXPECT_EQ(window_messages::RecodeFault(notIn1251),
            "В строке 3 есть символ U+6F22, которого нет в кодировке Windows-1251");
  notIn1251.line = 2;
  notIn1251.code = U'\U0001F600';
  EXPECT_EQ(window_messages::RecodeFault(notIn1251),
            "В строке 2 есть символ U+1F600, которого нет в кодировке Windows-1251");

  codepage::Fault notUtf8{};
  notUtf8.kind = codepage::Fault::Kind::kNotUtf8;
  notUtf8.line = 1;
  notUtf8.evidence = "\xD0\x7A";
  EXPECT_EQ(window_messages::RecodeFault(notUtf8), "В строке 1 есть байты, которых не бывает в тексте UTF-8: D0 7A");
}

}  // namespace
