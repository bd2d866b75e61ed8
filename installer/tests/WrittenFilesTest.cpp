#include "installer/WrittenFiles.h"

#include <gtest/gtest.h>

namespace {

using namespace written_files;

// SHA-256 of "abc" and of nothing, as FIPS 180-2 publishes them.
constexpr char kAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr char kEmpty[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(WrittenFiles, EntriesReadBackAsWritten) {
  const std::vector<File> files = {{"Quorlane.exe", kAbc}, {"Test1.txt", kEmpty}, {"Мой файл.txt", kAbc}};
  const std::vector<std::string> entries = Entries(files);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], std::string(kAbc) + " Quorlane.exe");
  EXPECT_EQ(entries[2], std::string(kAbc) + " Мой файл.txt");
  const auto back = Parse(entries);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 3u);
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ((*back)[i].name, files[i].name);
    EXPECT_EQ((*back)[i].sha256, files[i].sha256);
  }
  EXPECT_TRUE(Parse({}));  // an installation that wrote nothing
}

TEST(WrittenFiles, AListThatCannotBeReadVouchesForNothing) {
  const std::string digest = kAbc;
  const std::vector<std::vector<std::string>> damaged = {
      {digest},                                        // no name
      {digest + " "},                                  // an empty name
      {digest + "Quorlane.exe"},                       // no blank
      {digest.substr(1) + " Quorlane.exe"},            // 63 digits
      {"g" + digest.substr(1) + " Quorlane.exe"},      // not hexadecimal
      {digest + " ..\\..\\Windows\\notepad.exe"},      // a path
      {digest + " C:Quorlane.exe"},
      {digest + " sub/Quorlane.exe"},
      {digest + " .."},
      {digest + " Quorlane.exe", digest + " QUORLANE.EXE"},  // one file twice
  };
  for (const auto& entries : damaged) EXPECT_FALSE(Parse(entries)) << entries.back();
  // Capital digits are the same digest.
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  const auto read = Parse({upper + " Test1.txt"});
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)[0].sha256, digest);
}

TEST(WrittenFiles, NamesAreFoundInEitherCase) {
  const std::vector<File> files = {{"Quorlane.exe", kAbc}, {"Тест.txt", kEmpty}};
  ASSERT_NE(Find(files, "QUORLANE.EXE"), nullptr);
  EXPECT_EQ(Find(files, "QUORLANE.EXE")->sha256, kAbc);
  ASSERT_NE(Find(files, "ТЕСТ.TXT"), nullptr);
  EXPECT_EQ(Find(files, "Quorlane.ex"), nullptr);
  EXPECT_EQ(Find(files, "Tamberly.exe"), nullptr);
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(Hex(bytes, 4), "000fa5ff");
}

}  // namespace
