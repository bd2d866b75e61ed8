/*
 * Builds small PE images in memory and checks how much of each pe::WithoutCertificateTable keeps.
 * Program lays out a well-formed image through Put, and the first test expects the cut to fall
 * exactly at tableAt for both header kinds. The second test spoils one signed image in a different
 * way per case and expects the full length back.
 */
#include "installer/payload/Certificates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Writes the low byte first and only overwrites, so `s` must already reach at + bytes: 0x20B in 2
// bytes becomes 0B 02.
void Put(std::string& s, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(value >> (8 * i));
}

// A program's headers laid out by hand from the PE format: the DOS stub's pointer at 0x3C, the
// signature, the 20-byte COFF header, the optional header of either kind with 16 directories;
// then `body` bytes, and the certificate table of `tableSize` bytes named by directory 4.
struct Image {
  std::string bytes;
  size_t tableAt = 0;
};
Image Program(bool plus, size_t body, size_t tableSize) {
  // 24 is the 4-byte signature plus the COFF header; 96 + 16 * 8 = 224 and 112 + 16 * 8 = 240.
  const size_t header = 0x80, optional = header + 24, optionalSize = plus ? 240 : 224;
  const size_t directories = optional + (plus ? 112 : 96);
  Image image;
  image.bytes.assign(optional + optionalSize + body, '\x5A');
  image.bytes.replace(0, 2, "MZ");
  Put(image.bytes, 0x3C, header, 4);
  image.bytes.replace(header, 4, std::string("PE\0\0", 4));
  Put(image.bytes, header + 4 + 16, static_cast<uint32_t>(optionalSize), 2);
  Put(image.bytes, optional, plus ? 0x20B : 0x10B, 2);
  Put(image.bytes, directories - 4, 16, 4);
  // The filler is nonzero, so without this an unsigned image would name a bogus table.
  for (size_t d = 0; d < 16 * 8; d += 4) Put(image.bytes, directories + d, 0, 4);
  image.tableAt = image.bytes.size();
  if (tableSize) {
    Put(image.bytes, directories + 4 * 8, static_cast<uint32_t>(image.tableAt), 4);
    Put(image.bytes, directories + 4 * 8 + 4, static_cast<uint32_t>(tableSize), 4);
    image.bytes.append(tableSize, '\x01');
  }
  return image;
}

TEST(Certificates, ASignedProgramIsReadAsItWasBeforeSigning) {
  for (bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    const Image signed_ = Program(plus, 1000, 1544);
    const std::string_view read = pe::WithoutCertificateTable(signed_.bytes);
    EXPECT_EQ(read.size(), signed_.tableAt);
    EXPECT_EQ(read, std::string_view(signed_.bytes).substr(0, signed_.tableAt));
    const Image unsigned_ = Program(plus, 1000, 0);
    EXPECT_EQ(pe::WithoutCertificateTable(unsigned_.bytes).size(), unsigned_.bytes.size());
  }
}

TEST(Certificates, AnythingElseIsReadWhole) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  const Image good = Program(false, 500, 64);
  const size_t header = 0x80, directories = header + 24 + 96;
  auto changed = [&](const char* what, auto change) {
    std::string bytes = good.bytes;
    change(bytes);
    cases.push_back({what, bytes});
  };
  changed("bytes after the table", [](std::string& b) { b += "tail"; });
  // The table's offset plus size now exceeds the file's length by one.
  changed("the table past the end", [](std::string& b) { b.pop_back(); });
  changed("no MZ", [](std::string& b) { b[0] = 'X'; });
  changed("no PE signature", [&](std::string& b) { b[header + 1] = 'X'; });
  changed("a header pointer past the end", [](std::string& b) { Put(b, 0x3C, 0xFFFFFF00u, 4); });
  changed("an optional header of no known kind", [&](std::string& b) { Put(b, header + 24, 0x107, 2); });
  // Directory 4 still holds its offset and size here; only the count, 4 <= 4, rules it out.
  changed("only four directories", [&](std::string& b) { Put(b, directories - 4, 4, 4); });
  // 96 + 32 = 128 bytes end exactly where directory 4 begins.
  changed("an optional header too short for directory 4", [&](std::string& b) { Put(b, header + 20, 96 + 32, 2); });
  // Offset and size still add up to the file's length, so only the lower bound on the offset
  // rejects this one.
  changed("a table that overlaps the headers", [&](std::string& b) {
    Put(b, directories + 32, 0x10, 4);
    Put(b, directories + 36, static_cast<uint32_t>(b.size() - 0x10), 4);
  });
  changed("a table of no size", [&](std::string& b) { Put(b, directories + 36, 0, 4); });
  cases.push_back({"short", "MZ"});
  cases.push_back({"empty", ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing sizes is enough, since the result is always a prefix of the input.
    EXPECT_EQ(pe::WithoutCertificateTable(c.bytes).size(), c.bytes.size());
  }
}

}  // namespace
