// The payload as the installer carries and runs it: the resource, and the program started in
// its folder. Every run happens in a folder of a root that the test owns whole, so anything
// written outside the folder shows up there.
#include "installer/Product.h"
#include "installer/payload/Zip.h"
#include "tests/driver/Driver.h"
#include "win32/Handles.h"
#include "win32/Text.h"
#include "tests/driver/Scratch.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// What the payload must carry, in its order: the product's program files.
const std::vector<std::string> kNames(product::kProgramFiles.begin(), product::kProgramFiles.end());

// The build names its files by Linux paths; under Wine the Linux root is drive Z:.
std::wstring FromBuild(const std::string& path) {
  std::wstring wide = L"Z:" + win::Wide(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

std::string ReadAll(const std::wstring& path) {
  const std::string bytes = testsupport::ReadBytes(path);
  if (bytes == "<missing>") ADD_FAILURE() << "cannot read " << win::Utf8(path);
  return bytes;
}

void WriteAll(const std::wstring& path, const std::string& data) {
  win::File file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  ASSERT_TRUE(file && WriteFile(file.Get(), data.data(), static_cast<DWORD>(data.size()),
                                &written, nullptr) &&
              written == data.size())
      << win::Utf8(path);
}

using uidriver::FolderEntries;

void RemoveTree(const std::wstring& path) {
  for (const std::string& name : FolderEntries(path)) {
    std::wstring inner = path + L"\\" + win::Wide(name);
    if (GetFileAttributesW(inner.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
      RemoveTree(inner);
    else
      DeleteFileW(inner.c_str());
  }
  RemoveDirectoryW(path.c_str());
}

std::string Source(const std::string& name) {
  if (name == "Quorlane.exe") return ReadAll(FromBuild(QUORLANE_FILE));
  return ReadAll(FromBuild(std::string(COMPANION_DIR) + "/" + name));
}

std::string ResourcePayload() {
  HRSRC found = FindResourceW(nullptr, L"ARXIV", L"EXEFILE");
  if (!found) return {};
  auto bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  return std::string(bytes, SizeofResource(nullptr, found));
}

uint32_t Get32(const std::string& s, size_t pos) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[pos + i]);
  return v;
}

TEST(PayloadResource, IsThePayloadFileInRussian) {
  std::vector<LANGID> languages;
  EnumResourceLanguagesW(
      nullptr, L"EXEFILE", L"ARXIV",
      [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) -> BOOL {
        reinterpret_cast<std::vector<LANGID>*>(list)->push_back(language);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&languages));
  EXPECT_EQ(languages, std::vector<LANGID>{MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA)});

  std::string resource = ResourcePayload();
  std::string file = ReadAll(FromBuild(PAYLOAD_FILE));
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(resource.size(), file.size());
  EXPECT_TRUE(resource == file);

  std::vector<zip::File> files;
  ASSERT_EQ(zip::Unpack(resource, files), "");
  std::vector<std::string> names;
  for (const zip::File& f : files) names.push_back(f.name);
  EXPECT_EQ(names, kNames);
}

class Payload : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring temp(MAX_PATH + 1, L'\0');
    temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
    // Named for this process and test: another run of the tests may use the same temp folder.
    output_ = temp + L"payload-console " + win::Wide(scratch::RunTag()) + L" " +
              win::Wide(::testing::UnitTest::GetInstance()->current_test_info()->name()) + L".txt";
    root_ = temp + L"распаковка " + win::Wide(scratch::RunTag()) + L" " +
            win::Wide(::testing::UnitTest::GetInstance()->current_test_info()->name());
    RemoveTree(root_);
    programs_ = root_ + L"\\Program Files";
    dir_ = programs_ + L"\\Тексты для плейера";
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(programs_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    payload_ = ResourcePayload();
    ASSERT_FALSE(payload_.empty());
  }
  void TearDown() override {
    RemoveTree(root_);
    DeleteFileW(output_.c_str());
  }

  struct Outcome {
    DWORD code = 0;
    std::string output;
  };

  // Writes `image` into the folder as ARXIV.EXE and starts it there as the installer does:
  // quoted path, nothing inherited, a console of its own. With `catchOutput` it gets no console
  // and writes into a file instead, for the test to read. Then deletes it as the installer does,
  // which fails if the program still holds its file.
  Outcome Run(const std::string& image, bool catchOutput = true) {
    Outcome outcome;
    std::wstring written = dir_ + L"\\ARXIV.EXE", started = dir_ + L"\\arxiv.exe";
    WriteAll(written, image);
    std::wstring command = L"\"" + started + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    win::File output;
    if (catchOutput) {
      output.Reset(CreateFileW(output_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdOutput = startup.hStdError = output.Get();
    }
    PROCESS_INFORMATION process{};
    ULONGLONG start = GetTickCount64();
    if (!CreateProcessW(started.c_str(), command.data(), nullptr, nullptr, catchOutput,
                        catchOutput ? DETACHED_PROCESS : CREATE_NEW_CONSOLE, nullptr,
                        dir_.c_str(), &startup, &process)) {
      ADD_FAILURE() << "cannot start the payload: " << win::ErrorText(GetLastError());
      return outcome;
    }
    win::Kernel processHandle(process.hProcess), thread(process.hThread);
    // A payload that hangs fails here instead of holding up the whole run.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    std::printf("payload ran for %llu ms\n", GetTickCount64() - start);
    GetExitCodeProcess(process.hProcess, &outcome.code);
    output.Reset();
    if (catchOutput) outcome.output = ReadAll(output_);
    EXPECT_TRUE(DeleteFileW(written.c_str())) << "the payload still holds its file";
    return outcome;
  }

  // Nothing outside the folder was touched.
  void ExpectNothingOutside() {
    EXPECT_EQ(FolderEntries(root_), std::vector<std::string>{"Program Files"});
    EXPECT_EQ(FolderEntries(programs_), std::vector<std::string>{"Тексты для плейера"});
  }

  void ExpectTheSixFiles() {
    std::vector<std::string> sorted = kNames;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(FolderEntries(dir_), sorted);
    for (const std::string& name : kNames)
      EXPECT_TRUE(ReadAll(dir_ + L"\\" + win::Wide(name)) == Source(name)) << name;
    ExpectNothingOutside();
  }

  void EmptyTheFolder() {
    RemoveTree(dir_);
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
  }

  size_t ExtractorSize() { return ReadAll(FromBuild(EXTRACTOR_FILE)).size(); }

  std::wstring root_, programs_, dir_, output_;
  std::string payload_;
};

TEST_F(Payload, UnpacksTheSixFilesWhereTheInstallerStartsIt) {
  Outcome outcome = Run(payload_, /*catchOutput=*/false);
  EXPECT_EQ(outcome.code, 0u);
  ExpectTheSixFiles();
}

TEST_F(Payload, ReplacesFilesThatAreThere) {
  WriteAll(dir_ + L"\\Test1.txt", "an older sample");
  WriteAll(dir_ + L"\\Quorlane.exe", std::string(1000000, 'x'));
  ASSERT_TRUE(SetFileAttributesW((dir_ + L"\\Test1.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  Outcome outcome = Run(payload_);
  EXPECT_EQ(outcome.code, 0u) << outcome.output;
  EXPECT_NE(outcome.output.find("Распаковано файлов: 6"), std::string::npos) << outcome.output;
  ExpectTheSixFiles();
}

TEST_F(Payload, RefusesADamagedArchiveAndWritesNothing) {
  const size_t extractor = ExtractorSize();
  const std::string program = payload_.substr(0, extractor);
  // The converter's packed bytes begin after its local header and name.
  std::string flipped = payload_;
  flipped[extractor + 30 + 12 + Get32(payload_, extractor + 18) / 2] ^= 0x10;
  auto withFile = [&](const std::string& name) {
    return program + zip::Pack({{"Test1.txt", "good"}, {name, "evil"}}, program.size());
  };
  struct Case {
    const char* what;
    std::string image;
    std::string message;
  } cases[] = {
      {"no archive", program, "Архив не найден"},
      {"truncated", payload_.substr(0, payload_.size() - 1000), "Архив не найден"},
      {"flipped byte", flipped, "Ошибка CRC в файле Quorlane.exe"},
      {"parent folder", withFile("..\\evil.txt"), "Недопустимое имя файла в архиве: ..\\evil.txt"},
      {"parent folder, slash", withFile("../evil.txt"),
       "Недопустимое имя файла в архиве: ../evil.txt"},
      {"drive", withFile("C:x"), "Недопустимое имя файла в архиве: C:x"},
      {"device", withFile("CON"), "Недопустимое имя файла в архиве: CON"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Run(c.image);
    EXPECT_EQ(outcome.code, 2u) << c.what;
    EXPECT_NE(outcome.output.find(c.message), std::string::npos) << c.what << ": "
                                                                 << outcome.output;
    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{}) << c.what;
    ExpectNothingOutside();
    EmptyTheFolder();
  }
}

TEST_F(Payload, RefusesANameTakenByAFolderAndWritesNothing) {
  ASSERT_TRUE(CreateDirectoryW((dir_ + L"\\QuorHLP.htm").c_str(), nullptr));
  Outcome outcome = Run(payload_);
  EXPECT_EQ(outcome.code, 5u);
  EXPECT_NE(outcome.output.find("Файл QuorHLP.htm не записан: под этим именем в папке уже есть папка или ссылка"),
            std::string::npos)
      << outcome.output;
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"QuorHLP.htm"});
  ExpectNothingOutside();
}

TEST_F(Payload, NeverWritesThroughALink) {
  const std::wstring outside = root_ + L"\\outside.txt", link = dir_ + L"\\Test1.txt";
  WriteAll(outside, "not the payload's");
  // Under Wine a Linux link (Wine's CreateSymbolicLinkW makes nothing); on Windows the system's
  // own, where this user may make one.
  std::optional<scratch::LinuxLink> linuxLink;
  if (!scratch::UnixName(win::Utf8(link)).empty()) {
    linuxLink.emplace(win::Utf8(link), win::Utf8(outside));
    ASSERT_TRUE(linuxLink->Made()) << "no link made";
  } else if (!CreateSymbolicLinkW(link.c_str(), outside.c_str(), 0)) {
    DeleteFileW(outside.c_str());
    GTEST_SKIP() << "this user may make no link: " << win::ErrorText(GetLastError());
  }
  // A link shown as a reparse point is refused; where the system shows it as a plain file, it is
  // replaced as one. Either way the file it points at keeps its bytes.
  const DWORD attributes = GetFileAttributesW(link.c_str());
  const bool shownAsLink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  Outcome outcome = Run(payload_);
  EXPECT_EQ(ReadAll(outside), "not the payload's");
  if (shownAsLink) {
    EXPECT_EQ(outcome.code, 5u) << outcome.output;
    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"Test1.txt"});
  } else {
    EXPECT_EQ(outcome.code, 0u) << outcome.output;
    EXPECT_TRUE(ReadAll(link) == Source("Test1.txt"));
  }
  DeleteFileW(link.c_str());
  DeleteFileW(outside.c_str());
}

TEST_F(Payload, ReportsAFileThatCannotBeReplaced) {
  // Another program holds the sample text and lets nobody delete or rename it.
  WriteAll(dir_ + L"\\Test1.txt", "held");
  win::File held(CreateFileW((dir_ + L"\\Test1.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  Outcome outcome = Run(payload_);
  held.Reset();
  EXPECT_EQ(outcome.code, 4u);
  EXPECT_NE(outcome.output.find("Не удалось записать файл Test1.txt"), std::string::npos) << outcome.output;
  // What came before it is whole; the held file is as it was; no temporary file is left.
  EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"QuorHLP.htm", "Quorlane.exe", "Test1.txt"}));
  EXPECT_TRUE(ReadAll(dir_ + L"\\Quorlane.exe") == Source("Quorlane.exe"));
  EXPECT_EQ(ReadAll(dir_ + L"\\Test1.txt"), "held");
  ExpectNothingOutside();
}

TEST_F(Payload, SurvivesRandomDamage) {
  const size_t extractor = ExtractorSize();
  std::mt19937 gen(20240616);
  for (int round = 0; round < 6; ++round) {
    std::string image = payload_;
    std::uniform_int_distribution<size_t> where(extractor, image.size() - 1);
    for (int n = 1 + gen() % 4; n > 0; --n) image[where(gen)] = static_cast<char>(gen());
    if (gen() % 3 == 0) image.resize(where(gen));
    Outcome outcome = Run(image);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + outcome.output);
    ASSERT_TRUE(outcome.code == 0 || outcome.code == 2) << std::hex << outcome.code;
    if (outcome.code == 0)
      ExpectTheSixFiles();
    else
      EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{});
    ExpectNothingOutside();
    EmptyTheFolder();
  }
}

}  // namespace
