// The companion files are data that a careless save can spoil: the sample text must stay in the
// player's code page with Windows line ends, and the help page must find what it shows.
#include "installer/Product.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

namespace {

std::string Read(const std::string& name) {
  const std::string bytes = testsupport::ReadBytes(std::string(COMPANION_DIR) + "/" + name);
  EXPECT_NE(bytes, "<missing>") << name;
  return bytes;
}

TEST(Companions, SampleTextIsCodePage1251WithCrLf) {
  std::string text = Read("Test1.txt");
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  bool cyrillic = false;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    }
    if (c == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
    }
    cyrillic |= c >= 0xC0;
    // In UTF-8 every Cyrillic letter is D0 or D1 followed by 80..BF; in 1251 that pair is
    // "Р" or "С" followed by a symbol, which a Russian text does not hold.
    if ((c == 0xD0 || c == 0xD1) && i + 1 < text.size()) {
      unsigned char next = static_cast<unsigned char>(text[i + 1]);
      EXPECT_FALSE(next >= 0x80 && next < 0xC0) << "UTF-8 at " << i;
    }
  }
  EXPECT_TRUE(cyrillic);
}

TEST(Companions, HelpPageShowsOnlyFilesThatTravelWithIt) {
  std::string page = Read("QuorHLP.htm");
  std::regex link(R"((?:src|href)="([^"]*)\")");
  std::string found;
  for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it) {
    std::string target = (*it)[1];
    EXPECT_FALSE(Read(target).empty()) << target;
    EXPECT_NE(std::find(product::kProgramFiles.begin(), product::kProgramFiles.end(), target),
              product::kProgramFiles.end())
        << target << " is not unpacked beside the page";
    found += target + " ";
  }
  EXPECT_EQ(found, "styles.css text1.gif text2.gif ");
}

}  // namespace
