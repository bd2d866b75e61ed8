// The reader of archives made elsewhere: entries with folders, inflated a window at a time, every
// size and CRC held to what the directory says, and no entry allowed to inflate past its bounds.
#include "archive/ZipEntries.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "archive/Zip.h"

namespace {

std::string Words(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  static const char* kWords[] = {"мир ", "война ", "и ", "книга\r\n", "глава ", "x"};
  std::string s;
  while (s.size() < n) s += kWords[gen() % 6];
  return s;
}

std::string ReadEntry(zip::Input& input, const zip::Entry& entry, size_t piece) {
  zip::EntryReader reader(input, entry);
  std::string out, buffer(piece, '\0');
  for (size_t n; (n = reader.Read(buffer.data(), buffer.size())) > 0;) out.append(buffer.data(), n);
  return out;
}

void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

size_t Central(const std::string& archive) { return archive.find("PK\x01\x02"); }

TEST(ZipEntries, ReadsEveryEntryInPiecesOfAnySize) {
  const std::vector<zip::File> files = {{"META-INF/container.xml", "<container/>"},
                                        {"OEBPS/Text/глава 1.xhtml", Words(300000, 1)},
                                        {"empty", ""}};
  const std::string junk = "downloaded junk before the archive";
  const std::string archive = junk + zip::Pack(files);
  zip::MemoryInput input(archive);
  EXPECT_TRUE(zip::LooksLikeZip(input));
  const std::vector<zip::Entry> entries = zip::ReadDirectory(input);
  ASSERT_EQ(entries.size(), files.size());
  for (size_t piece : {1, 7, 65536, 1 << 20})
    for (size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(entries[i].name, files[i].name);
      EXPECT_EQ(ReadEntry(input, entries[i], piece), files[i].data) << files[i].name << " in pieces of " << piece;
    }
  EXPECT_EQ(zip::Find(entries, "OEBPS/Text/глава 1.xhtml"), &entries[1]);
  EXPECT_EQ(zip::Find(entries, "oebps/text/глава 1.xhtml"), nullptr);
}

TEST(ZipEntries, AnEntryThatWouldInflatePastItsBoundsIsRefusedBeforeItIsRead) {
  // Zeros deflate to less than a thousandth of their size: a bomb's make.
  const std::string bomb = zip::Pack({{"bomb.fb2", std::string(8 << 20, '\0')}});
  zip::MemoryInput bombInput(bomb);
  EXPECT_THROW(zip::ReadDirectory(bombInput), zip::ArchiveError);

  // A size forged past 1 GiB, and one 1,001 times the packed size.
  const std::string text = Words(5000, 2);
  std::string forged = zip::Pack({{"a.fb2", text}});
  const size_t central = Central(forged);
  zip::MemoryInput input(forged);
  const uint32_t packed = static_cast<uint32_t>(zip::ReadDirectory(input)[0].packedSize);
  for (uint32_t size : {(1u << 30) + 1, packed * 1001}) {
    std::string f = forged;
    Put32(f, central + 24, size);
    zip::MemoryInput in(f);
    EXPECT_THROW(zip::ReadDirectory(in), zip::ArchiveError) << size;
  }
  // Exactly 1,000 times is still taken: the bound is "more than".
  std::string edge = forged;
  Put32(edge, central + 24, packed * 1000);
  zip::MemoryInput edgeInput(edge);
  EXPECT_NO_THROW(zip::ReadDirectory(edgeInput));
}

TEST(ZipEntries, ADirectoryThatLiesAboutAnEntryIsAnErrorNamingIt) {
  const std::string text = Words(20000, 3);
  const std::string archive = zip::Pack({{"book.fb2", text}});
  const size_t central = Central(archive);
  struct Lie {
    const char* what;
    size_t field;
    int64_t change;
  };
  for (const Lie& lie : {Lie{"a smaller size", 24, -1}, Lie{"a larger size", 24, +1}, Lie{"another CRC", 16, +1}}) {
    std::string bad = archive;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bad[central + lie.field + i]);
    Put32(bad, central + lie.field, static_cast<uint32_t>(v + lie.change));
    zip::MemoryInput input(bad);
    const auto entries = zip::ReadDirectory(input);
    try {
      ReadEntry(input, entries[0], 4096);
      ADD_FAILURE() << lie.what << " went unseen";
    } catch (const zip::ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find("«book.fb2»"), std::string::npos) << lie.what;
    }
  }
}

TEST(ZipEntries, EveryCutAndEveryFlippedByteIsRefusedOrReadRight) {
  const std::vector<zip::File> files = {{"a/b.fb2", Words(3000, 4)}, {"c.txt", "несжимаемо"}};
  const std::string archive = zip::Pack(files);
  auto readAll = [&](const std::string& bytes) {
    zip::MemoryInput input(bytes);
    std::vector<std::string> out;
    for (const zip::Entry& e : zip::ReadDirectory(input)) out.push_back(ReadEntry(input, e, 500));
    return out;
  };
  for (size_t cut = 0; cut < archive.size(); ++cut)
    EXPECT_THROW(readAll(archive.substr(0, cut)), zip::ArchiveError) << "cut at " << cut;
  for (size_t at = 0; at < archive.size(); ++at) {
    std::string bad = archive;
    bad[at] ^= 0x10;
    try {
      const auto out = readAll(bad);
      // Accepted: only a byte that no reader looks at (a time, a version, an attribute, the
      // local header's copies of the sizes) may have changed, and the contents are right.
      ASSERT_EQ(out.size(), files.size()) << at;
      for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(out[i], files[i].data) << "byte " << at;
    } catch (const zip::ArchiveError&) {
    }
  }
}

TEST(ZipEntries, EncryptedEntriesAndUnknownMethodsAreRefused) {
  const std::string archive = zip::Pack({{"book.fb2", Words(2000, 5)}});
  const size_t central = Central(archive);
  for (size_t field : {8, 10}) {  // flags: encrypted; method: neither stored nor deflated
    std::string bad = archive;
    bad[central + field] = field == 8 ? 0x01 : 0x0C;
    zip::MemoryInput input(bad);
    EXPECT_THROW(zip::ReadDirectory(input), zip::ArchiveError) << field;
  }
}

}  // namespace
