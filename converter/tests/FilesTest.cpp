#include "Files.h"

#include "Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    folder_ = win::Utf8(temp) + "файлы записей " + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(win::Wide(folder_).c_str(), nullptr));
  }
  void TearDown() override {
    for (const char* name : {"исходный текст.txt", "записи.txt"})
      DeleteFileW(win::Wide(Path(name)).c_str());
    RemoveDirectoryW(win::Wide(folder_).c_str());
  }
  std::string Path(const std::string& name) const { return folder_ + "\\" + name; }
  void Write(const std::string& path, const std::string& bytes) {
    win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
  }
  std::string Read(const std::string& path) {
    win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string bytes(1 << 16, '\0');
    DWORD got = 0;
    if (!file || !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) return "<unreadable>";
    bytes.resize(got);
    return bytes;
  }
  template <typename F>
  std::string ErrorOf(F&& f) {
    try {
      f();
    } catch (const records::FileError& e) {
      return e.what();
    }
    return "<no error>";
  }

  std::string folder_;
};

TEST_F(Files, ConvertsFromHandleToHandle) {
  const std::string source = Path("исходный текст.txt"), target = Path("записи.txt");
  Write(source, "ab\r\n\r\ncdefg\r\n");
  Write(target, "old content that must go");
  {
    win::File in = files::OpenSource(source);
    win::File out = files::CreateTarget(target);
    files::FileSource reader(in.Get(), source);
    files::FileSink writer(out.Get(), target);
    EXPECT_EQ(files::FileSize(in.Get(), source), 13u);
    EXPECT_EQ(records::Convert(reader, 13, 4, writer), records::Outcome::Done);
  }
  EXPECT_EQ(Read(target), "ab  \r\ncdefg ");
}

TEST_F(Files, OpenAndCreateErrorsNameThePath) {
  const std::string missing = Path("нет такого.txt"), source = Path("исходный текст.txt");
  EXPECT_EQ(ErrorOf([&] { files::OpenSource(missing); }), "Unable to open file \"" + missing + "\"");

  Write(source, "text\r\n");
  win::File held = files::OpenSource(source);
  // The source chosen as the target: it is held without sharing, so it cannot be created anew.
  EXPECT_EQ(ErrorOf([&] { files::CreateTarget(source); }), "Unable to create file \"" + source + "\"");
  // Nor can a second reader open it.
  EXPECT_EQ(ErrorOf([&] { files::OpenSource(source); }), "Unable to open file \"" + source + "\"");
  held.Reset();
  EXPECT_EQ(Read(source), "text\r\n");
  EXPECT_EQ(ErrorOf([&] { files::CreateTarget(folder_ + "\\нет папки\\записи.txt"); }),
            "Unable to create file \"" + folder_ + "\\нет папки\\записи.txt\"");
}

TEST_F(Files, AFailedReadIsAnErrorNamingTheFileNotTheEnd) {
  const std::string source = Path("исходный текст.txt");
  Write(source, "text\r\n");
  win::File writeOnly(CreateFileW(win::Wide(source).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writeOnly);
  files::FileSource reader(writeOnly.Get(), source);
  char buffer[16];
  std::string error = ErrorOf([&] { reader.Read(buffer, sizeof buffer); });
  EXPECT_EQ(error.rfind("Ошибка чтения файла \"" + source + "\": ", 0), 0u) << error;
}

TEST_F(Files, AFullDiskIsAnErrorNamingTheFile) {
  // Linux's /dev/full takes no byte: every write fails with "no space left".
  const std::string full = "Z:\\dev\\full";
  win::File out = files::CreateTarget(full);
  files::FileSink writer(out.Get(), full);
  const std::string record(4096, 'x');
  std::string error = ErrorOf([&] { writer.Write(record.data(), record.size()); });
  EXPECT_EQ(error.rfind("Ошибка записи в файл \"" + full + "\": ", 0), 0u) << error;
}

}  // namespace
