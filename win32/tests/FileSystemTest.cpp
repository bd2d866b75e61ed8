/*
 * Checks the file helpers against real files and folders on disk, using the plain Windows calls as
 * the yardstick. Most tests run in a fixture that makes a folder named after the process id and
 * afterwards deletes a fixed list of names from it, so a test that makes a file under a new name
 * must add it to that list. Two tests change state of the whole process, the current folder and
 * TMP, and put it back before they compare results. The retry tests pass in their own try and wait
 * functions, so they count calls instead of sleeping.
 */
#include "win32/FileSystem.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "win32/Busy.h"
#include "win32/Handles.h"

namespace {

// A folder of its own under the system's temporary folder, with its files gone afterwards.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    // GetTempPathW ends its answer in a backslash, so none is added here.
    dir_ = std::wstring(temp) + L"file-system-test-" + std::to_wstring(GetCurrentProcessId());
    // An existing folder is accepted because the name depends only on the process id and comes
    // back for each test in the process.
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  }
  void TearDown() override {
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"link.txt", L"held.txt", L"ro.txt"}) {
      const std::wstring file = dir_ + L"\\" + name;
      // DeleteFileW refuses a read-only file, so the attribute is cleared first; for names the
      // test never made, both calls just fail.
      SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(file.c_str());
    }
    // RemoveDirectoryW takes only an empty folder, so the files and the inner folder go before the
    // outer one.
    RemoveDirectoryW((dir_ + L"\\tmp").c_str());
    RemoveDirectoryW(dir_.c_str());
  }
  std::wstring Make(const wchar_t* name) {
    const std::wstring file = dir_ + L"\\" + name;
    // Opened with no sharing, but closed on return, so the caller can open the file again at once.
    win::File made(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_TRUE(made) << GetLastError();
    return file;
  }
  // Shares everything by default, so several handles to one file can be open together; a test
  // passes less to play the holder. A failed open gives an empty File, which the caller has to
  // check.
  win::File Open(const std::wstring& file, DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) {
    return win::File(CreateFileW(file.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr));
  }
  std::wstring dir_;
};

TEST_F(Scratch, FullPathResolvesAgainstTheCurrentFolder) {
  wchar_t previous[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(dir_.c_str()));
  // No folder named sub exists: the ".." cancels it in the text alone.
  const std::wstring relative = win::FullPath(L"sub\\..\\b.txt");
  // Put back before the check, since the folder is shared by the whole process and Windows won't
  // remove one that is still current.
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(relative, dir_ + L"\\b.txt");
  // Forward slashes turn into backslashes, "." drops out and "y/.." cancels, which leaves x and z.
  EXPECT_EQ(win::FullPath(L"C:/x/./y/../z"), L"C:\\x\\z");
  // Longer than MAX_PATH: the buffer grows to the answer.
  const std::wstring longName(400, L'я');
  // The answer has 3 + 400 + 2 = 405 characters, against a MAX_PATH of 260.
  EXPECT_EQ(win::FullPath(L"C:\\" + longName + L"\\.\\q"), L"C:\\" + longName + L"\\q");
}

TEST_F(Scratch, SameFileByVolumeAndIndex) {
  const std::wstring a = Make(L"a.txt"), b = Make(L"b.txt");
  // Two separate handles to one file, so comparing the handle values themselves would not pass.
  win::File first = Open(a), again = Open(a), other = Open(b);
  ASSERT_TRUE(first && again && other);
  EXPECT_TRUE(win::SameFile(first.Get(), again.Get()));
  EXPECT_FALSE(win::SameFile(first.Get(), other.Get()));
  EXPECT_FALSE(win::SameFile(first.Get(), INVALID_HANDLE_VALUE));
  // A second name of the same file is the same file.
  const std::wstring link = dir_ + L"\\link.txt";
  // Some file systems have no hard links; there this part is skipped, not failed.
  if (CreateHardLinkW(link.c_str(), a.c_str(), nullptr)) {
    win::File byLink = Open(link);
    ASSERT_TRUE(byLink);
    EXPECT_TRUE(win::SameFile(first.Get(), byLink.Get()));
  }
}

TEST_F(Scratch, MissingMeansNoFileOrNoFolderOnTheWay) {
  EXPECT_FALSE(DeleteFileW((dir_ + L"\\none.txt").c_str()));
  EXPECT_TRUE(win::IsMissing(GetLastError()));
  // A missing folder gives ERROR_PATH_NOT_FOUND, where a missing file gives ERROR_FILE_NOT_FOUND;
  // both have to count as missing.
  EXPECT_FALSE(DeleteFileW((dir_ + L"\\no-folder\\none.txt").c_str()));
  EXPECT_TRUE(win::IsMissing(GetLastError()));
  for (DWORD other : {DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_SHARING_VIOLATION}, DWORD{ERROR_INVALID_NAME}})
    EXPECT_FALSE(win::IsMissing(other)) << other;
}

TEST(OwnProgram, IsThisTestsFile) {
  const std::wstring own = win::OwnProgramPath();
  // The test depends on the name of its executable: renaming the build target means changing this
  // too.
  const std::wstring tail = L"\\win32layer_test.exe";
  ASSERT_GT(own.size(), tail.size());
  // Compares just the end of the path, ignoring case; the size check above keeps the pointer
  // inside the string.
  EXPECT_EQ(CompareStringOrdinal(own.c_str() + own.size() - tail.size(), -1, tail.c_str(), -1, TRUE), CSTR_EQUAL)
      << own.size();
  const DWORD attributes = GetFileAttributesW(own.c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
}

TEST_F(Scratch, TempFolderEndsInOneBackslash) {
  const std::wstring tmp = dir_ + L"\\tmp";
  ASSERT_TRUE(CreateDirectoryW(tmp.c_str(), nullptr));
  // Room for the longest value Windows allows, 32767 characters and the closing zero.
  wchar_t saved[32768];
  const DWORD savedLength = GetEnvironmentVariableW(L"TMP", saved, 32768);
  ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", tmp.c_str()));  // the first that GetTempPathW reads
  const std::wstring temp = win::TempFolder();
  // A null value deletes the variable, which is how an unset TMP is restored.
  SetEnvironmentVariableW(L"TMP", savedLength ? saved : nullptr);
  EXPECT_EQ(temp, tmp + L"\\");
}

// How often the retry tried, and how often it waited; no test waits for real.
struct Counted {
  int attempts = 0, waits = 0;
};

TEST_F(Scratch, RetryWhileHeldWaitsForAHolderButNotForAReadOnlyFile) {
  const std::wstring held = Make(L"held.txt"), readOnly = Make(L"ro.txt");
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  {
    // Held without sharing deletion: every try fails alike, and each waits before the next.
    win::File holder = Open(held, FILE_SHARE_READ);
    ASSERT_TRUE(holder);
    Counted count;
    // The comma counts first and deletes last, so the error DeleteFileW sets is not disturbed by
    // anything else in the try.
    EXPECT_FALSE(win::RetryWhileHeld(held, [&] { return ++count.attempts, DeleteFileW(held.c_str()) != FALSE; },
                                     [&](DWORD) { ++count.waits; }));
    EXPECT_EQ(count.attempts, win::kBusyTries);
    // One wait fewer than tries: after the last failure there is no further try to wait for.
    EXPECT_EQ(count.waits, win::kBusyTries - 1);
    // The error of the last try is still there for the caller once the retry gives up.
    EXPECT_TRUE(win::IsBusyError(GetLastError())) << GetLastError();
  }
  {
    // Let go during the first wait: the second try succeeds.
    win::File holder = Open(held, FILE_SHARE_READ);
    Counted count;
    // The wait closes the holder's handle, so the first try fails and the second finds the file
    // free.
    EXPECT_TRUE(win::RetryWhileHeld(held, [&] { return ++count.attempts, DeleteFileW(held.c_str()) != FALSE; },
                                    [&](DWORD) { ++count.waits, holder.Reset(); }));
    EXPECT_EQ(count.attempts, 2);
    EXPECT_EQ(GetFileAttributesW(held.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  {
    // Read-only: the same error as a held file, but no wait can change it.
    Counted count;
    EXPECT_FALSE(win::RetryWhileHeld(readOnly, [&] { return ++count.attempts, DeleteFileW(readOnly.c_str()) != FALSE; },
                                     [&](DWORD) { ++count.waits; }));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(count.attempts, 1);
    EXPECT_EQ(count.waits, 0);
  }
  {
    // Nothing there: no holder to wait for.
    Counted count;
    const std::wstring none = dir_ + L"\\none.txt";
    EXPECT_FALSE(win::RetryWhileHeld(none, [&] { return ++count.attempts, DeleteFileW(none.c_str()) != FALSE; },
                                     [&](DWORD) { ++count.waits; }));
    EXPECT_EQ(count.attempts, 1);
  }
}

TEST_F(Scratch, ConsoleTextIsNotWrittenIntoAFile) {
  const std::wstring a = Make(L"a.txt");
  {
    win::File file(CreateFileW(a.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    // The handle is a disk file, not a console, so the call declines by returning false.
    EXPECT_FALSE(win::WriteConsoleText(file.Get(), "Текст"));
  }
  // Asked only after the handle has closed, so the size is the final one.
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(a.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 0u);  // the caller writes the bytes itself
}

}  // namespace
