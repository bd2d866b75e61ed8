// The one Windows-1251 table, against the system's own idea of the code page, and the UTF-8
// decoder over every character of it and at every kind of fault, cut into blocks of any size.
#include "tests/support/Strings.h"
#include "text/CodePage.h"
#include "text/Utf8To1251.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

using codepage::RecodeError;
using codepage::To1251;
using testsupport::ReadAll;
using testsupport::StringSource;

// The decoder with a plain wording of its fault's fields: the offset, and the character (with its
// bytes from U+00A0 on) or the bytes that are not UTF-8. Each program words them in its messages.
codepage::Utf8To1251 FromUtf8(records::Source& in, size_t block = 1 << 20) {
  return codepage::Utf8To1251(
      in,
      [](const codepage::Fault& fault) {
        const std::string place = "offset " + std::to_string(fault.offset) + ": ";
        if (fault.kind == codepage::Fault::Kind::kNotUtf8) return place + "bytes " + codepage::HexBytes(fault.sequence);
        return place + codepage::CodePointName(fault.code) +
               (fault.code >= 0xA0 ? " " + std::string(fault.sequence) : std::string());
      },
      block);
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

TEST(Utf8To1251Stage, ConvertsEveryCharacterOfTheCodePageInAnyBlocks) {
  std::string utf8, expected;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 0x98) continue;
    for (char32_t c = 0; c < 0x2200; ++c) {
      if (To1251(c) == byte) {
        utf8 += testsupport::Utf8Of(c);
        expected += static_cast<char>(byte);
      }
    }
  }
  ASSERT_EQ(expected.size(), 255u);
  for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{1} << 20}) {
    for (size_t readSize : {size_t{1}, size_t{7}, size_t{4096}}) {
      StringSource in("\xEF\xBB\xBF" + utf8 + utf8, block);
      auto filter = FromUtf8(in, block);
      EXPECT_EQ(ReadAll(filter, readSize), expected + expected) << block << " " << readSize;
    }
  }
  // Text that is ASCII only passes unchanged; so does an empty text.
  StringSource ascii("ab\r\ncd\n");
  auto plain = FromUtf8(ascii);
  EXPECT_EQ(ReadAll(plain, 3), "ab\r\ncd\n");
  StringSource empty("");
  auto none = FromUtf8(empty);
  EXPECT_EQ(ReadAll(none, 3), "");
}

TEST(Utf8To1251Stage, RefusesWhatTheCodePageCannotHoldNamingThePlace) {
  struct Case {
    std::string text;
    const char* where;  // the offset, as Worded words it
    const char* what;
  } cases[] = {
      {"ab\xC3\xA9", "offset 2:", "U+00E9 é"},
      {"Привет 😀", "offset 13:", "U+1F600"},
      {"ab\xC2\x98", "offset 2:", "U+0098"},
      {"x\xEF\xBB\xBF", "offset 1:", "U+FEFF"},  // a byte order mark is only dropped at the start
      {"ab\xC3(", "offset 2:", "bytes C3 28"},
      {"\xC0\x80", "offset 0:", "bytes C0"},  // overlong
      {"a\xE0\x80\xAF", "offset 1:", "bytes E0 80 AF"},  // overlong
      {"\xED\xA0\x80", "offset 0:", "bytes ED A0 80"},  // a surrogate
      {"\xF4\x90\x80\x80", "offset 0:", "bytes F4 90 80 80"},  // beyond U+10FFFF
      {"a\x80", "offset 1:", "bytes 80"},
      {"\xFF", "offset 0:", "bytes FF"},
      {"ab\xD0", "offset 2:", "bytes D0"},  // the text ends inside a character
      {"ab\xE2\x82", "offset 2:", "bytes E2 82"},
      {std::string(3000, 'a') + "\xC3\xA9", "offset 3000:", "U+00E9"},
  };
  for (const Case& c : cases) {
    for (size_t block : {size_t{1}, size_t{7}, size_t{1} << 20}) {
      StringSource in(c.text, block);
      auto filter = FromUtf8(in, block);
      try {
        ReadAll(filter, 5);
        ADD_FAILURE() << "accepted: " << c.text;
      } catch (const RecodeError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find(c.where), std::string::npos) << message;
        EXPECT_NE(message.find(c.what), std::string::npos) << message;
      }
    }
  }
}

}  // namespace
