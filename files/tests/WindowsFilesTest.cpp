/*
 * Exercises the source, the sinks and the pending output on real files in a temporary folder: what
 * replaces a target, what leaves it alone, and which path each error message names. A conversion
 * opens the source, builds a PendingTarget against the source's handle, writes through a FileSink
 * on the output's handle, then either commits or lets the scope end. The fixture writes and reads
 * back files with plain Windows calls and lists the folder, so that an output left behind shows as
 * an extra name. Handles live in locals, so the inner braces matter: what is checked after one
 * relies on the files of that block being closed.
 */
#include "converter/WindowMessages.h"
#include "files/WindowsFiles.h"

#include "win32/Text.h"
#include "tests/driver/Scratch.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <set>
#include <string>

namespace {

// The window's texts: these tests check what the window shows.
const file_messages::FileTexts& kTexts = window_messages::kFileTexts;

class Files : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test's body, so no test runs without its
  // folder. CreateDirectoryW fails on a name that exists, which means that each test starts from
  // an empty folder.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // GetTempPathW ends its path with a backslash, so none is added. The Cyrillic letters and the
    // spaces send every path through the conversion between UTF-8 and UTF-16.
    folder_ = win::Utf8(temp) + "файлы записей " + scratch::RunTag();
    ASSERT_TRUE(CreateDirectoryW(win::Wide(folder_).c_str(), nullptr));
  }
  void TearDown() override {
    for (const std::string& name : Names()) {
      // DeleteFileW refuses a read-only file, which a test that stopped halfway may leave.
      SetFileAttributesW(win::Wide(Path(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(win::Wide(Path(name)).c_str());
    }
    // Removes only an empty folder: a file still held open, or a subfolder, which Names does not
    // list, would make it stay.
    RemoveDirectoryW(win::Wide(folder_).c_str());
  }
  std::string Path(const std::string& name) const { return folder_ + "\\" + name; }
  // Creates the file or empties an existing one, and shares it with no one while writing. The
  // ASSERT macros end only this helper, not the calling test, which goes on with the failure
  // recorded.
  void Write(const std::string& path, const std::string& bytes) {
    win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
  }
  std::string Read(const std::string& path) {
    win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // At most 65536 bytes are read and a longer file would be cut without notice; the tests' files
    // are far shorter.
    std::string bytes(1 << 16, '\0');
    DWORD got = 0;
    if (!file || !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) return "<unreadable>";
    bytes.resize(got);
    return bytes;
  }
  // The names of the files in the folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    WIN32_FIND_DATAW found;
    win::Find find(FindFirstFileW(win::Wide(folder_ + "\\*").c_str(), &found));
    if (!find) return names;
    do {
      // The search also returns hidden and system files, so an output left behind with such
      // attributes is still seen. Skipping directories drops the "." and ".." entries.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(win::Utf8(found.cFileName));
    } while (FindNextFileW(find.Get(), &found));
    return names;
  }
  // Without a backslash find_last_of gives npos, npos + 1 wraps to 0, and the whole path is
  // returned.
  static std::string WideName(const std::wstring& path) { return win::Utf8(path.substr(path.find_last_of(L'\\') + 1)); }
  template <typename F>
  std::string ErrorOf(F&& f) {
    // An OutputError is caught as well, being a FileError. Any other exception passes through and
    // fails the test, and a call that throws nothing gives a text that no expected message equals.
    try {
      f();
    } catch (const records::FileError& e) {
      return e.what();
    }
    return "<no error>";
  }

  std::string folder_;
};

TEST_F(Files, ConvertsFromHandleToHandleAndReplacesTheTargetOnlyAtTheEnd) {
  const std::string source = Path("исходный текст.txt"), target = Path("записи.txt");
  Write(source, "ab\r\n\r\ncdefg\r\n");
  Write(target, "old content that must go");
  {
    // The source outlives the output: locals are destroyed in reverse order, and the readers and
    // writers hold only bare handles.
    win::File in = files::OpenSource(source, kTexts);
    files::PendingTarget out(target, in.Get(), kTexts);
    files::FileSource reader(in.Get(), source);
    files::FileSink writer(out.Handle(), target);
    EXPECT_EQ(files::FileSize(in.Get(), source), 13u);
    records::Convert(reader, 13, 4, writer);
    EXPECT_EQ(Read(target), "old content that must go") << "the target is replaced only by Commit";
    EXPECT_EQ(Names(), (std::set<std::string>{"исходный текст.txt", "записи.txt", WideName(out.WritingPath())}));
    out.Commit();
  }
  // The 13 bytes become 12, three times the 4 given to Convert: "ab" is filled with two spaces to
  // 4, and the line break with "cdefg", 7 bytes, with one space to 8. The last line break is not
  // in the output.
  EXPECT_EQ(Read(target), "ab  \r\ncdefg ");
  EXPECT_EQ(Names(), (std::set<std::string>{"исходный текст.txt", "записи.txt"})) << "the written file took the name";
}

// The replacement is the target's in everything but its bytes: how it is shown (hidden, system)
// and who may read it.
void Convert(const std::string& source, const std::string& target) {
  // The source is never read here; its handle only lets PendingTarget tell the target from the
  // source. The output is always "new", whatever the source holds.
  win::File in = files::OpenSource(source, kTexts);
  files::PendingTarget out(target, in.Get(), kTexts);
  files::FileSink writer(out.Handle(), target);
  writer.Write("new", 3);
  out.Commit();
}

TEST_F(Files, AReplacedTargetKeepsItsAttributes) {
  const std::string source = Path("исходный текст.txt"), target = Path("записи.txt");
  Write(source, "text\r\n");
  const DWORD cases[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE};
  for (DWORD attributes : cases) {
    Write(target, "old");
    ASSERT_TRUE(SetFileAttributesW(win::Wide(target).c_str(), attributes));
    // Wine keeps hidden, system and archive, but not "not content indexed".
    const DWORD before = GetFileAttributesW(win::Wide(target).c_str()) & attributes;
    // Makes sure the hidden bit was really set; otherwise the comparison after the conversion
    // could pass with nothing to keep. In the third case both sides are 0.
    ASSERT_EQ(before & FILE_ATTRIBUTE_HIDDEN, attributes & FILE_ATTRIBUTE_HIDDEN);
    Convert(source, target);
    EXPECT_EQ(Read(target), "new");
    const DWORD now = GetFileAttributesW(win::Wide(target).c_str());
    // Only the bits under test are compared, so an archive bit that the system sets on a written
    // file does not fail the hidden cases.
    EXPECT_EQ(now & attributes, before) << std::hex << attributes << " became " << now;
    // The next pass needs this: CREATE_ALWAYS without matching attributes is denied on a hidden or
    // system file. Deleting the target also makes the conversion after the loop create a new file.
    SetFileAttributesW(win::Wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(win::Wide(target).c_str());
  }
  // A new file is a plain one.
  Convert(source, target);
  EXPECT_EQ(GetFileAttributesW(win::Wide(target).c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
}

std::string DaclText(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(win::Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return "<unreadable>";
  // Windows allocates the descriptor, and later the text, for the caller to free with LocalFree.
  // Each gets its owner at once, so that a later return does not leak it.
  win::Local owner(descriptor);
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                            &text, nullptr))
    return "<unconvertible>";
  win::Local textOwner(text);
  return win::Utf8(text);
}

TEST_F(Files, AReplacedTargetKeepsWhoMayReadIt) {
  const std::string source = Path("исходный текст.txt"), target = Path("записи.txt");
  Write(source, "text\r\n");
  Write(target, "old");
  // Only the system and the administrators, nothing from the folder.
  const wchar_t kPrivate[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivate, SDDL_REVISION_1, &wanted, nullptr));
  win::Local wantedOwner(wanted);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  // dacl points into the descriptor and is no copy, so wantedOwner must live until the list has
  // been set.
  ASSERT_TRUE(GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted));
  // The protected flag keeps the folder's inheritable entries out; with them merged in, the text
  // read back would differ from kPrivate. The parameter is a non-const string, hence data() on the
  // temporary, which lives until the call returns.
  ASSERT_EQ(SetNamedSecurityInfoW(win::Wide(target).data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  dacl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  const std::string before = DaclText(target);
  // Wine keeps no DACL: it reports one of its own making for every file, whatever was set.
  if (before != win::Utf8(kPrivate)) GTEST_SKIP() << "this system keeps no DACL on a file: " << before;
  Convert(source, target);
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(DaclText(target), before);
}

TEST_F(Files, AnOutputNotCommittedLeavesTheTargetAndNothingElse) {
  const std::string source = Path("исходный текст.txt"), target = Path("записи.txt"), fresh = Path("новые записи.txt");
  Write(source, "text\r\n");
  Write(target, "old content\r\nthat must stay");
  win::File in = files::OpenSource(source, kTexts);
  // One target exists and the other does not. The output is destroyed uncommitted at the end of
  // each pass, so afterwards neither the new name nor a half-written file may be in the folder.
  for (const std::string& path : {target, fresh}) {
    files::PendingTarget out(path, in.Get(), kTexts);
    files::FileSink writer(out.Handle(), path);
    writer.Write("half of the records", 19);
  }
  EXPECT_EQ(Read(target), "old content\r\nthat must stay");
  EXPECT_EQ(Names(), (std::set<std::string>{"исходный текст.txt", "записи.txt"}));
}

// quorlane-cli.exe keeps a target that it was not told to replace, even one that appeared during
// the run; and its Ctrl+C handler deletes the output while it is still open.
TEST_F(Files, KeepingTheTargetLeavesOneThatAppearedDuringTheRun) {
  const std::string source = Path("исходный текст.txt"), target = Path("записи.txt");
  Write(source, "text\r\n");
  win::File in = files::OpenSource(source, kTexts);
  {
    files::PendingTarget out(target, in.Get(), kTexts);
    files::FileSink writer(out.Handle(), target);
    writer.Write("records", 7);
    // Comes after the constructor, which found no such file, and before Commit, so only Commit can
    // notice it.
    Write(target, "appeared meanwhile");
    try {
      out.Commit(files::PendingTarget::Existing::kKeep);
      ADD_FAILURE() << "the target that appeared was replaced";
    } catch (const files::OutputError& e) {
      // The message is the same as for an output that could not be created; only the step tells
      // the two apart.
      EXPECT_EQ(e.step, files::OutputError::Step::kAppeared);
      EXPECT_STREQ(e.what(), ("Unable to create file \"" + target + "\"").c_str());
    }
  }
  EXPECT_EQ(Read(target), "appeared meanwhile");
  EXPECT_EQ(Names(), (std::set<std::string>{"исходный текст.txt", "записи.txt"}));

  {
    files::PendingTarget out(Path("новые записи.txt"), in.Get(), kTexts);
    EXPECT_TRUE(DeleteFileW(out.WritingPath().c_str())) << "the output being written could not be deleted";
  }
  // Checked after the block because a deleted file may keep its name until its last handle is
  // closed. The destructor also has to cope with a file that is already gone.
  EXPECT_EQ(Names(), (std::set<std::string>{"исходный текст.txt", "записи.txt"}));
}

TEST_F(Files, OpenAndCreateErrorsNameThePath) {
  const std::string missing = Path("нет такого.txt"), source = Path("исходный текст.txt");
  EXPECT_EQ(ErrorOf([&] { files::OpenSource(missing, kTexts); }), "Unable to open file \"" + missing + "\"");

  Write(source, "text\r\n");
  win::File held = files::OpenSource(source, kTexts);
  // The source chosen as the target, under its own name or another name of the same file.
  EXPECT_EQ(ErrorOf([&] { files::PendingTarget(source, held.Get(), kTexts); }), "Unable to create file \"" + source + "\"");
  const std::string link = Path("другое имя.txt");
  // Both names lead to one file, so comparing the paths as text would not find the match.
  ASSERT_TRUE(CreateHardLinkW(win::Wide(link).c_str(), win::Wide(source).c_str(), nullptr));
  EXPECT_EQ(ErrorOf([&] { files::PendingTarget(link, held.Get(), kTexts); }), "Unable to create file \"" + link + "\"");
  // Another reader (a backup or sync tool) may open it; a writer may not.
  EXPECT_EQ(ErrorOf([&] { files::OpenSource(source, kTexts); }), "<no error>");
  // The writer shares reading and writing, so its own share mode does not clash with the open
  // source. The refusal can then come only from what OpenSource withholds.
  win::File writer(CreateFileW(win::Wide(source).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(writer) << "a writer opened the source while it was being read";
  held.Reset();
  EXPECT_TRUE(DeleteFileW(win::Wide(link).c_str()));  // not while the source is open: no one may delete it
  EXPECT_EQ(Read(source), "text\r\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"исходный текст.txt"}));

  // A source held by a writer cannot be opened.
  {
    // Reading is shared, so the writer itself would admit a reader; OpenSource fails because it
    // does not accept a file already open for writing.
    win::File writing(CreateFileW(win::Wide(source).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
    ASSERT_TRUE(writing);
    EXPECT_EQ(ErrorOf([&] { files::OpenSource(source, kTexts); }), "Unable to open file \"" + source + "\"");
  }

  held = files::OpenSource(source, kTexts);
  const std::string noFolder = folder_ + "\\нет папки\\записи.txt";
  EXPECT_EQ(ErrorOf([&] { files::PendingTarget(noFolder, held.Get(), kTexts); }), "Unable to create file \"" + noFolder + "\"");
  // A read-only target, and one that another program holds, are refused before anything is written.
  const std::string target = Path("записи.txt");
  Write(target, "kept");
  ASSERT_TRUE(SetFileAttributesW(win::Wide(target).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ErrorOf([&] { files::PendingTarget(target, held.Get(), kTexts); }), "Unable to create file \"" + target + "\"");
  // Without this the next refusal could come from the attribute instead of from the other
  // program's handle.
  ASSERT_TRUE(SetFileAttributesW(win::Wide(target).c_str(), FILE_ATTRIBUTE_NORMAL));
  {
    // Shares nothing, so even Read would fail while it is open; the content is therefore checked
    // after the block.
    win::File other(CreateFileW(win::Wide(target).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(other);
    EXPECT_EQ(ErrorOf([&] { files::PendingTarget(target, held.Get(), kTexts); }), "Unable to create file \"" + target + "\"");
  }
  EXPECT_EQ(Read(target), "kept");
  EXPECT_EQ(Names(), (std::set<std::string>{"исходный текст.txt", "записи.txt"}));
}

TEST_F(Files, AFailedReadIsAnErrorNamingTheFileNotTheEnd) {
  const std::string source = Path("исходный текст.txt");
  Write(source, "text\r\n");
  // The handle has no right to read, so ReadFile fails on a file that does have bytes. A reader
  // that took this for the end would return 0 and ErrorOf would give "<no error>".
  win::File writeOnly(CreateFileW(win::Wide(source).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writeOnly);
  files::FileSource reader(writeOnly.Get(), source);
  char buffer[16];
  std::string error = ErrorOf([&] { reader.Read(buffer, sizeof buffer); });
  // rfind from position 0 finds the text only at the very start. What follows the colon is not
  // compared.
  EXPECT_EQ(error.rfind("Ошибка чтения файла \"" + source + "\": ", 0), 0u) << error;
}

TEST_F(Files, AFullDiskIsAnErrorNamingTheFile) {
  Write(Path("исходный текст.txt"), "text\r\n");
  // Linux's /dev/full takes no byte: every write fails with "no space left".
  const std::string full = "Z:\\dev\\full";
  win::File source = files::OpenSource(Path("исходный текст.txt"), kTexts);
  // The path needs Wine, whose drive Z: is by default the root of the Linux file system. The
  // constructor must succeed, since the device fails only when bytes are written.
  files::PendingTarget out(full, source.Get(), kTexts);
  EXPECT_EQ(win::Utf8(out.WritingPath()), full) << "a device is written in place";
  files::FileSink writer(out.Handle(), full);
  const std::string record(4096, 'x');
  std::string error = ErrorOf([&] { writer.Write(record.data(), record.size()); });
  EXPECT_EQ(error.rfind("Ошибка записи в файл \"" + full + "\": ", 0), 0u) << error;
}

}  // namespace
