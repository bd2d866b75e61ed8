#include "installer/Version.h"

#include <gtest/gtest.h>

namespace {

using version::Version;

TEST(Version, ReadsOneToFourNumbersAndNothingElse) {
  struct Case {
    const char* text;
    bool read;
    Version expected;
  };
  const Case cases[] = {
      {"1.0.0", true, {{1, 0, 0, 0}}},
      {"2", true, {{2, 0, 0, 0}}},
      {"1.10", true, {{1, 10, 0, 0}}},
      {"1.2.3.4", true, {{1, 2, 3, 4}}},
      {" 1.2.3 \t", true, {{1, 2, 3, 0}}},
      {"01.002", true, {{1, 2, 0, 0}}},
      {"4294967295.0", true, {{4294967295u, 0, 0, 0}}},
      {"", false, {}},
      {" ", false, {}},
      {"1.", false, {}},
      {".1", false, {}},
      {"1..2", false, {}},
      {"1.2.3.4.5", false, {}},
      {"1.2.0-beta", false, {}},
      {"v1.2", false, {}},
      {"+1", false, {}},
      {"1 .2", false, {}},
      {"4294967296", false, {}},
      {"99999999999999999999999", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Version> read = version::Parse(c.text);
    ASSERT_EQ(read.has_value(), c.read);
    if (read) EXPECT_EQ(read->parts, c.expected.parts);
  }
  EXPECT_EQ(version::Parse("1.2")->Text(), "1.2.0.0");
}

TEST(Version, TheNewerOfEntryAndConverterCountsAndOnlyANewerOneIsADowngrade) {
  const Version installer{{1, 2, 0, 0}};
  struct Case {
    const char* entry;
    const char* converter;
    bool downgrade;
  };
  const Case cases[] = {
      {"1.2.0", "1.2.0.0", false},   // the same version again
      {"1.1.9", "1.1.9.0", false},   // an older one: an upgrade
      {"1.10.0", "", true},          // 1.10 is newer than 1.2: numbers, not text, compared
      {"1.1.10", "", false},
      {"1.2.0.1", "", true},
      {"", "1.2.0.1", true},
      {"1.0.0", "2.0.0.0", true},    // an entry left behind by an older installer, a newer converter
      {"2.0.0", "1.0.0.0", true},
      {"garbage", "1.1.0.0", false},
      {"garbage", "", false},        // nothing readable: nothing known to be newer
      {"", "", false},
      {"1.3-rc1", "1.2.0.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " / " + c.converter);
    EXPECT_EQ(version::WouldDowngrade(installer, c.entry, c.converter), c.downgrade);
  }
  EXPECT_EQ(version::Installed("1.0", "3.1")->parts, (std::array<uint32_t, 4>{3, 1, 0, 0}));
  EXPECT_EQ(version::Installed("x", "y"), std::nullopt);
}

TEST(Version, TheFileVersionOfAVersionResource) {
  // VS_VERSIONINFO as a resource compiler writes it: length, value length, type, the key
  // "VS_VERSION_INFO" in UTF-16 with its terminator, padding to 32 bits, then the fixed part.
  std::string resource;
  auto put16 = [&](uint32_t v) { resource += static_cast<char>(v & 0xFF), resource += static_cast<char>(v >> 8 & 0xFF); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  put16(0x2F0), put16(52), put16(0);
  for (char c : std::string("VS_VERSION_INFO")) put16(static_cast<unsigned char>(c));
  put16(0);
  while (resource.size() % 4) resource += '\0';
  put32(0xFEEF04BD), put32(0x00010000);
  put32((2u << 16) | 10u), put32((3u << 16) | 65535u);  // file version 2.10.3.65535
  put32(0x00010000), put32(0);                          // product version 1.0.0.0: not the one read
  resource.append(28, '\0');
  EXPECT_EQ(version::FromVersionResource(resource)->parts, (std::array<uint32_t, 4>{2, 10, 3, 65535}));
  // Without the signature, or cut inside the fixed part, it holds none.
  EXPECT_EQ(version::FromVersionResource(resource.substr(0, 52)), std::nullopt);
  std::string unsigned_ = resource;
  unsigned_[40] = 0;
  EXPECT_EQ(version::FromVersionResource(unsigned_), std::nullopt);
  EXPECT_EQ(version::FromVersionResource(""), std::nullopt);
}

}  // namespace
