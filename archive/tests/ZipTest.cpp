#include "archive/Zip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>

namespace {

using zip::File;

// The fixed seed gives the same bytes on each run, so the offsets worked out from them stay put.
std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::string Text(size_t n) {
  std::string s;
  while (s.size() < n) s += "Каждая строка начнётся с новой строки экрана.\r\n";
  // May cut a UTF-8 letter in half, which does no harm: file data is treated as bytes.
  return s.substr(0, n);
}

// What every test unpacks: an incompressible file (stored), a text (deflated) and an empty one,
// behind a stand-in for the extraction program.
struct Payload {
  std::vector<File> files{{"Quorlane.exe", RandomBytes(3000, 1)},
                          {"QuorHLP.htm", Text(5000)},
                          {"empty.txt", ""}};
  std::string program = "MZ" + RandomBytes(700, 2);
  // Members are initialised in the order they are declared, so `image` must stay after `files` and
  // `program`.
  std::string image = program + zip::Pack(files, program.size());
};

uint32_t Get32(const std::string& s, size_t pos) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[pos + i]);
  return v;
}
// Writes the low `bytes` bytes of v, lowest first. Four bytes of 0x00040004 therefore set two
// neighbouring 16-bit fields to 4 each.
void Set(std::string& s, size_t pos, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[pos + i] = static_cast<char>(v >> (8 * i));
}

// Unpacking either fails with a message and leaves `files` alone, or gives exactly `expected`.
void ExpectRefusedOrExact(const std::string& image, const std::vector<File>& expected,
                          const std::string& what) {
  std::vector<File> files{{"untouched", "x"}};
  std::string error = zip::Unpack(image, files);
  if (!error.empty()) {
    ASSERT_EQ(files.size(), 1u) << what;
    EXPECT_EQ(files[0].name, "untouched") << what;
    return;
  }
  ASSERT_EQ(files.size(), expected.size()) << what;
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].name, expected[i].name) << what;
    EXPECT_TRUE(files[i].data == expected[i].data) << what << ": " << files[i].name;
  }
}

TEST(Zip, UnpacksWhatWasPackedBehindAProgram) {
  Payload p;
  std::vector<File> files;
  ASSERT_EQ(zip::Unpack(p.image, files), "");
  ASSERT_EQ(files.size(), 3u);
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].name, p.files[i].name);
    EXPECT_TRUE(files[i].data == p.files[i].data) << files[i].name;
  }
  // The text is deflated, the random bytes are not inflated by trying.
  EXPECT_LT(p.image.size(), p.program.size() + 3000 + 5000);
}

TEST(Zip, AnAlignedArchiveEndsAtAMultipleOfItsAlignmentAndReadsBack) {
  for (size_t offset : {0u, 1u, 7u, 8u, 701u}) {
    SCOPED_TRACE(offset);
    const Payload p;
    const std::string program(offset, 'M');
    const std::string image = program + zip::Pack(p.files, program.size(), 8);
    EXPECT_EQ(image.size() % 8, 0u);
    // The two archives differ only by the blanks in the comment, and an alignment of 8 needs at
    // most 7 of them.
    EXPECT_LT(image.size() - (program + zip::Pack(p.files, program.size())).size(), 8u);
    std::vector<File> files;
    ASSERT_EQ(zip::Unpack(image, files), "");
    ExpectRefusedOrExact(image, p.files, "aligned");
  }
}

TEST(Zip, ReadsAPlainArchiveSimplyAppendedToAProgram) {
  Payload p;
  // The stored offsets are too small by the program's 702 bytes, and Unpack must find that
  // difference itself.
  std::string image = p.program + zip::Pack(p.files);  // offsets count from the archive's start
  std::vector<File> files;
  ASSERT_EQ(zip::Unpack(image, files), "");
  ASSERT_EQ(files.size(), 3u);
  EXPECT_TRUE(files[1].data == p.files[1].data);
}

TEST(Zip, FindsNoArchiveInAProgramWithoutOne) {
  Payload p;
  // An empty image, one a byte shorter than the 22-byte end record, and one long enough but
  // without a record.
  for (const std::string& image : {std::string(), std::string(21, 'P'), p.program}) {
    std::vector<File> files;
    EXPECT_EQ(zip::Unpack(image, files), "Архив не найден") << image.size();
  }
}

TEST(Zip, AcceptsOnlyPlainFileNames) {
  // Near misses of the refused names: a longer word, two digits after COM, LPT with no digit, and
  // a blank before CON rather than after it.
  for (const char* name : {"Quorlane.exe", "QuorHLP.htm", "text1.gif", "Тест 1.txt", ".hidden",
                           "CONSOLE.txt", "COM10", "LPT", "a..b", " CON"})
    EXPECT_TRUE(zip::IsPlainName(name)) << name;
  for (const char* name :
       {"", ".", "..", "...", "..\\evil.txt", "../evil.txt", "sub/file.txt", "sub\\file.txt",
        "C:x", "C:\\x.txt", "\\\\server\\share", "file.txt:stream", "name.", "name ", "a<b", "a>b",
        "a\"b", "a|b", "a?b", "a*b", "tab\tname", "CON", "con", "Con.txt", "NUL", "nul.tar.gz",
        "PRN", "AUX", "COM1", "com9.log", "COM0", "LPT1", "lpt9.txt", "COM1 .txt", "CONIN$",
        "conout$", "COM¹", "LPT³.txt"})
    EXPECT_FALSE(zip::IsPlainName(name)) << name;
  EXPECT_FALSE(zip::IsPlainName(std::string(256, 'a')));
  // The explicit length keeps the zero byte inside the name, where a plain literal would end at
  // it.
  EXPECT_FALSE(zip::IsPlainName(std::string("a\0b", 3)));
}

TEST(Zip, RefusesAnArchiveWithANameThatLeavesTheFolder) {
  struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"..\\evil.txt", "..\\evil.txt"}, {"../evil.txt", "../evil.txt"}, {"C:x", "C:x"},
      {"CON", "CON"}, {"nul.txt", "nul.txt"}, {"sub/x", "sub/x"},
      {"a\r\nb", "a??b"},  // shown without its control characters
  };
  for (const auto& c : cases) {
    // The bad name comes second, so the good file has already been unpacked when the refusal
    // comes. Pack itself does not check names, which makes such an archive possible.
    std::vector<File> bad{{"good.txt", "fine"}, {c.name, "evil"}};
    std::vector<File> files;
    EXPECT_EQ(zip::Unpack(zip::Pack(bad, 0), files),
              std::string("Недопустимое имя файла в архиве: ") + c.shown);
    EXPECT_TRUE(files.empty()) << "nothing is handed out before everything is checked";
  }
}

TEST(Zip, RefusesEveryTruncation) {
  Payload p;
  for (size_t n = 0; n < p.image.size(); ++n) {
    std::vector<File> files;
    EXPECT_NE(zip::Unpack(p.image.substr(0, n), files), "") << n;
    EXPECT_TRUE(files.empty());
  }
}

TEST(Zip, AFlippedDataByteIsACrcError) {
  Payload p;
  // The text's data begins after the first file's local header, name and data.
  size_t second = p.program.size() + 30 + 12 + Get32(p.image, p.program.size() + 18);
  // The first file is stored, so its local part takes 30 + 12 + 3000 bytes after the 702 of the
  // program. The second header is then at 3744, and its data at 3744 + 30 + 11 = 3785.
  size_t data = second + 30 + 11, packed = Get32(p.image, second + 18);
  for (size_t pos : {data, data + packed / 2, data + packed - 1}) {
    std::string image = p.image;
    image[pos] ^= 0x01;
    std::vector<File> files;
    EXPECT_EQ(zip::Unpack(image, files), "Ошибка CRC в файле QuorHLP.htm") << pos;
  }
}

TEST(Zip, ChecksEveryFieldAgainstTheFile) {
  Payload p;
  // Packed without an alignment, the archive has no comment, so the end record is exactly the last
  // 22 bytes.
  const size_t end = p.image.size() - 22;
  // The field serves directly as an index into the image because Pack was told the program's size.
  const size_t central = Get32(p.image, end + 16);  // the first central entry
  const size_t local = p.program.size();             // the first local header
  struct Case {
    const char* what;
    size_t pos;
    uint32_t value;
    int bytes;
    const char* error;
  } cases[] = {
      {"directory offset past the end", end + 16, 0xFFFFFFF0, 4, "Архив повреждён"},
      {"directory size past the end", end + 12, 0x7FFFFFFF, 4, "Архив повреждён"},
      {"one entry more than there are", end + 8, 0x00040004, 4, "Архив повреждён"},
      {"entry counts disagree", end + 8, 2, 2, "Архив повреждён"},
      {"split over disks", end + 4, 1, 2, "Архив повреждён"},
      {"comment longer than the file", end + 20, 5, 2, "Архив не найден"},
      {"encrypted", central + 8, 0x0001, 2, "Архив повреждён"},
      {"unknown method", central + 10, 12, 2, "Архив повреждён"},
      {"name past the directory", central + 28, 0xFFFF, 2, "Архив повреждён"},
      {"extra field past the directory", central + 30, 0x8000, 2, "Архив повреждён"},
      {"local header past the end", central + 42, 0xFFFFFFF0, 4, "Архив повреждён"},
      {"local header inside the directory", central + 42, uint32_t(central - 10), 4, "Архив повреждён"},
      {"packed size past the data", central + 20, 0xFFFFFF00, 4, "Архив повреждён"},
      {"huge unpacked size", central + 24, 0xFFFFFFFF, 4, "Ошибка CRC в файле Quorlane.exe"},
      {"unpacked size one short", central + 24, 2999, 4, "Ошибка CRC в файле Quorlane.exe"},
      {"wrong CRC", central + 16, 0x12345678, 4, "Ошибка CRC в файле Quorlane.exe"},
      {"local header signature", local, 0x04034b51, 4, "Архив повреждён"},
      {"local name differs", local + 30, 'q', 1, "Архив повреждён"},
      {"local extra field past the data", local + 28, 0xFFFF, 2, "Архив повреждён"},
  };
  // Each case damages a fresh copy, and the message shows which check caught it. With the counts
  // raised to 4, the fourth step meets the end record instead of a directory entry and reports
  // damage. A wrong unpacked size passes the directory checks but differs from the packed size of
  // a stored file, hence the CRC message.
  for (const Case& c : cases) {
    std::string image = p.image;
    Set(image, c.pos, c.value, c.bytes);
    std::vector<File> files;
    EXPECT_EQ(zip::Unpack(image, files), c.error) << c.what;
    EXPECT_TRUE(files.empty()) << c.what;
  }
}

TEST(Zip, NoSingleFlippedByteGivesOtherFiles) {
  Payload p;
  // Starts at the archive, since the program's bytes take no part in unpacking.
  for (size_t pos = p.program.size(); pos < p.image.size(); ++pos) {
    std::string image = p.image;
    // Inverting all eight bits guarantees that the byte really changes.
    image[pos] ^= 0xFF;
    ExpectRefusedOrExact(image, p.files, "byte " + std::to_string(pos));
  }
}

TEST(Zip, SurvivesRandomDamage) {
  Payload p;
  std::mt19937 gen(20240615);
  for (int round = 0; round < 200; ++round) {
    std::string image = p.image;
    std::uniform_int_distribution<size_t> where(p.program.size(), image.size() - 1);
    // Overwrites one to eight bytes of the archive. A random value may equal the old one, so a
    // round can leave the image intact, and then the exact files are expected.
    for (int n = 1 + gen() % 8; n > 0; --n) image[where(gen)] = static_cast<char>(gen());
    // One choice cuts the image somewhere inside the archive, one appends up to 99 bytes so that
    // the end record may no longer close the file, and the other two keep the length.
    switch (gen() % 4) {
      case 0: image.resize(where(gen)); break;
      case 1: image += RandomBytes(gen() % 100, static_cast<uint32_t>(round)); break;
      default: break;
    }
    ExpectRefusedOrExact(image, p.files, "round " + std::to_string(round));
  }
}

}  // namespace

TEST(Zip, RefusesAFileNamedTwiceAndBytesThatTwoEntriesShare) {
  const std::string twice = "Архив повреждён: в нём дважды один файл или общие данные у двух файлов";
  // The same name, then all capitals, then all small letters: names that differ only in the case
  // of ASCII letters count as one file.
  for (const char* second : {"Test1.txt", "TEST1.TXT", "test1.txt"}) {
    std::vector<File> files;
    EXPECT_EQ(zip::Unpack(zip::Pack({{"Test1.txt", "a"}, {second, "b"}}), files), twice) << second;
    EXPECT_TRUE(files.empty());
  }

  // The second entry's local header and data lie inside the first entry's stored data.
  const std::string inner = zip::Pack({{"b.txt", "bbbb"}});
  const size_t innerCentral = Get32(inner, inner.size() - 22 + 16);
  const std::string innerLocalPart = inner.substr(0, innerCentral);
  // The directory record of b.txt alone: what lies between the directory's start and the end
  // record.
  std::string innerEntry = inner.substr(innerCentral, inner.size() - 22 - innerCentral);
  // Random bytes are stored as they are; they then give way to the inner entry, CRC and all.
  std::string outer = zip::Pack({{"a.txt", RandomBytes(innerLocalPart.size(), 7)}});
  // The method is the 16-bit field at offset 8 of the local header, and the mask drops the time
  // that follows it. The overlay below works only if the data is stored, because a deflated stream
  // would not keep the bytes as they are.
  ASSERT_EQ(Get32(outer, 8) & 0xFFFF, 0u) << "the first entry is not stored";
  const size_t outerCentral = Get32(outer, outer.size() - 22 + 16);
  // Replaces the random data with the same number of bytes, so no offset or size in the outer
  // archive moves.
  outer.replace(30 + 5, innerLocalPart.size(), innerLocalPart);
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(innerLocalPart.data()), static_cast<uInt>(innerLocalPart.size())));
  // Unpack reads the first entry completely before it turns to the second. Without a matching CRC
  // it would stop there and never compare the two ranges. It takes the CRC from the directory, and
  // the local copy is set to agree.
  Set(outer, 14, crc, 4);                 // in the local header
  Set(outer, outerCentral + 16, crc, 4);  // in the directory
  // Field 42 of a directory record holds the offset of the local header. It was 0 in the inner
  // archive and becomes 35.
  Set(innerEntry, 42, 30 + 5, 4);  // the first entry's data begins after its header and name
  std::string image = outer.substr(0, outer.size() - 22) + innerEntry;
  std::string end = outer.substr(outer.size() - 22);
  Set(end, 8, 2, 2);
  Set(end, 10, 2, 2);
  // The second record lengthens the directory, so its size and both counts must follow, while its
  // offset stays the same. Otherwise the image would be refused as damaged before any overlap is
  // looked for.
  Set(end, 12, static_cast<uint32_t>(image.size() - outerCentral), 4);
  image += end;
  std::vector<File> files;
  // The names differ, so only the ranges can cause this refusal: the first entry covers bytes 0 to
  // 74 and the second 35 to 74, ends excluded.
  EXPECT_EQ(zip::Unpack(image, files), twice);
  EXPECT_TRUE(files.empty());
}
