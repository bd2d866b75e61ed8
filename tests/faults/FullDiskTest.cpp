// A drive that fills up during a run, for real: a small tmpfs that tests/faults/with-small-drive.sh
// maps into the prefix as a hard disk (its letter in QUORLANE_SMALL_DRIVE). Each case leaves a
// chosen number of bytes free with a ballast file, then runs the converter window, quorlane-cli
// or the installer onto the drive, and checks what the user is told and what stays behind.
#include "converter/tests/ConverterRoad.h"
#include "installer/pages/PageIds.h"
#include "installer/tests/InstallerRoad.h"
#include "tests/driver/Driver.h"
#include "tests/faults/Common.h"
#include "tests/support/Reference.h"
#include "win32/Handles.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace faults;
using testsupport::ReferenceRecords;
using testsupport::SampleText;

constexpr uint64_t KiB = 1024, MiB = 1024 * KiB;
const wchar_t kBallast[] = L"ballast.bin";

// Empty when the variable is not set, which SetUp turns into a failure, not a skipped test.
std::wstring Drive() {
  const char* letter = std::getenv("QUORLANE_SMALL_DRIVE");
  return letter ? win::Wide(letter) : std::wstring();
}

// Rounds up to whole 4096-byte pages: 0 stays 0, 1 and 4096 give 4096, 4097 gives 8192.
uint64_t Pages(uint64_t bytes) { return (bytes + 4095) / 4096 * 4096; }

// The small drive, emptied before each test; LeaveFree fills it up to the bytes wanted.
class SmallDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = Drive();
    // The installer test later looks for drive_ at the start of the program folder with a
    // case-sensitive comparison, so the letter is brought to upper case here.
    for (wchar_t& c : drive_) c = static_cast<wchar_t>(towupper(c));
    ASSERT_FALSE(drive_.empty()) << "no small drive: run under tests/faults/with-small-drive.sh SIZE x: -- ...";
    root_ = drive_ + L"\\";
    ASSERT_EQ(GetDriveTypeW(root_.c_str()), static_cast<UINT>(DRIVE_FIXED)) << "the small drive is no hard disk";
    Empty();
    scratch_ = ScratchFolder(L"Полный диск");
  }
  void TearDown() override {
    Empty();
    uidriver::RemoveTree(win::Utf8(scratch_));
  }

  // Handles only the top level, since RemoveTree takes whatever is below: "a.txt" and "dir\" pass
  // the test, "dir\b.txt" does not, because its first backslash is not its last character. Listing
  // has returned a finished map by then, so deleting does not disturb the loop.
  void Empty() {
    for (const auto& [name, size] : Listing(root_))
      if (name.find(L'\\') == std::wstring::npos || name.find(L'\\') == name.size() - 1) {
        // DeleteFileW refuses a read-only file, so the attributes are reset first.
        SetFileAttributesW((root_ + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (name.back() == L'\\') uidriver::RemoveTree(win::Utf8(root_ + name.substr(0, name.size() - 1)));
        else DeleteFileW((root_ + name).c_str());
      }
  }

  // The bytes this user may still take, which can be fewer than the total free.
  uint64_t Free() const {
    ULARGE_INTEGER available{}, total{}, free{};
    EXPECT_TRUE(GetDiskFreeSpaceExW(root_.c_str(), &available, &total, &free));
    return available.QuadPart;
  }

  // Writes real data (a file merely made long would be sparse and take no room on a tmpfs).
  void LeaveFree(uint64_t bytes) {
    // The old ballast goes first, so that its room counts as free again and CREATE_NEW finds the
    // name unused. A test can therefore call this repeatedly, with files it wants to keep already
    // on the drive.
    const std::wstring ballast = root_ + kBallast;
    DeleteFileW(ballast.c_str());
    ASSERT_EQ(bytes % 4096, 0u) << "a tmpfs hands out whole pages";
    const uint64_t free = Free();
    ASSERT_GE(free, bytes) << "the drive is too small for the case";
    uint64_t left = free - bytes;
    win::File out(CreateFileW(ballast.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(out);
    const std::string chunk(MiB, '\0');
    // Writes in pieces of at most 1 MiB: 2.5 MiB goes out as 1, 1 and 0.5. A short write counts as
    // a failure too.
    while (left > 0) {
      DWORD size = static_cast<DWORD>(std::min<uint64_t>(left, chunk.size())), written = 0;
      ASSERT_TRUE(WriteFile(out.Get(), chunk.data(), size, &written, nullptr) && written == size);
      left -= size;
    }
    out.Reset();
    // Compared exactly, because the cases depend on a few KiB: one page taken by something else
    // would shift the point at which the program fails.
    ASSERT_EQ(Free(), bytes) << "the ballast did not leave the room wanted";
  }

  std::wstring drive_, root_, scratch_;
};

// ---- the converter window --------------------------------------------------------------------

std::wstring gQuorlane, gCli, gTamberly;

// One row of the converter tests, shared by the window and the console program. The order of
// preparation matters: the old target and any source are written first, then LeaveFree measures
// what remains.
struct Case {
  const char* what;
  bool oldTarget;  // an earlier output under the target's name, which the user agrees to replace
  uint64_t free;   // bytes left free once the old target and any source are on the drive
  bool fits;       // room enough: the run succeeds (the control row)
};

const Case kCases[] = {
    {"an earlier output and 64 KiB free", true, 64 * KiB, false},
    {"a new name and nothing free", false, 0, false},
    {"a new name and 256 KiB free", false, 256 * KiB, false},
    {"an earlier output and room enough", true, 8 * MiB, true},
};
// Differs from any converted text in size and checksum, and is small enough to fit in one page.
const std::string kOld = "an earlier output that must stay as it is";

using ConverterOnAFullDisk = SmallDrive;

// The source lies in the scratch folder, off the small drive, so only the output competes for the
// free bytes. One window serves all the rows in turn, so a failed conversion must also leave it
// able to do the next.
TEST_F(ConverterOnAFullDisk, TheWindowReportsTheFileAndKeepsWhatItWasToReplace) {
  const std::string text = SampleText(MiB);
  const std::wstring source = scratch_ + L"\\Мой текст.txt";
  WriteBytes(source, text);
  uidriver::ConverterWindow window(gQuorlane, scratch_);
  ASSERT_TRUE(window.Up()) << "the window did not appear";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::wstring target = drive_ + L"\\записи для плейера.txt";
    DeleteFileW(target.c_str());
    if (c.oldTarget) WriteBytes(target, kOld);
    LeaveFree(c.free);
    // Taken after the ballast is written, so the ballast is in both snapshots and only the
    // program's own leftovers make a difference.
    const auto before = Listing(root_);

    const uidriver::RoadEnd end = window.Convert({L"26", source, target});
    ASSERT_TRUE(end.stuck.empty()) << end.stuck;
    // The question about replacing must come exactly when an earlier output exists.
    EXPECT_EQ(end.replaced, c.oldTarget);
    if (c.fits) {
      EXPECT_TRUE(end.converted) << win::Utf8(end.message);
      EXPECT_EQ(Summary(ReadBytes(target)), Summary(ReferenceRecords(text, 26)));
      continue;
    }
    const std::wstring head = L"Ошибка записи в файл \"" + target + L"\": ";
    // rfind with position 0 tests for a prefix: it gives 0 only if the message begins with head.
    EXPECT_EQ(end.message.rfind(head, 0), 0u) << win::Utf8(end.message);
    EXPECT_GT(end.message.size(), head.size()) << "the system's reason follows";
    EXPECT_TRUE(window.Idle()) << "the window is not idle again";
    // The listing below compares names and sizes only; this checksum also catches changed bytes in
    // a file of the same size.
    EXPECT_EQ(Summary(ReadBytes(target)), Summary(c.oldTarget ? kOld : "<missing>"));
    EXPECT_EQ(Listing(root_), before) << "left on the drive:\n" << Show(Listing(root_));
  }
}

// ---- quorlane-cli.exe ------------------------------------------------------------------------

TEST_F(ConverterOnAFullDisk, TheConsoleConverterEndsWithAnErrorAndKeepsWhatItWasToReplace) {
  const std::string text = SampleText(MiB);
  const std::wstring source = scratch_ + L"\\текст.txt";
  WriteBytes(source, text);
  for (const Case& c : kCases) {
    for (bool besideSource : {false, true}) {  // -o TARGET, or a source on the drive itself
      SCOPED_TRACE(std::string(c.what) + (besideSource ? ", beside its source" : ", named by -o"));
      // The two variants use different names, so the files of the previous run would otherwise
      // stay and take up room.
      Empty();
      std::wstring from = source, target = drive_ + L"\\результат.rec";
      std::vector<std::wstring> arguments = {L"--force", L"-o", target, from};
      // Without -o the program names the output itself, in the source's folder and with an
      // underscore added: "текст.txt" becomes "текст_.txt". The source is written before
      // LeaveFree, so it does not eat into the free bytes of the row.
      if (besideSource) {
        from = drive_ + L"\\текст.txt";
        target = drive_ + L"\\текст_.txt";
        WriteBytes(from, text);
        arguments = {L"--force", from};
      }
      if (c.oldTarget) WriteBytes(target, kOld);
      LeaveFree(c.free);
      const auto before = Listing(root_);

      Console run = RunConsole(gCli, arguments, scratch_);
      if (c.fits) {
        EXPECT_EQ(run.code, 0) << run.err;
        // No record number is passed here, so this also checks that the console program works with
        // 26 by default.
        EXPECT_EQ(Summary(ReadBytes(target)), Summary(ReferenceRecords(text, 26)));
        continue;
      }
      // A failed write, whether the disk filled during the writes or at the last flush.
      EXPECT_EQ(run.code, 74) << run.err;
      // The message must name the final target in quotes, not a temporary file.
      EXPECT_NE(run.err.find("\"" + win::Utf8(target) + "\""), std::string::npos) << run.err;
      EXPECT_EQ(Summary(ReadBytes(target)), Summary(c.oldTarget ? kOld : "<missing>"));
      EXPECT_EQ(Listing(root_), before) << "left on the drive:\n" << Show(Listing(root_));
    }
  }
}

// ---- the installer ---------------------------------------------------------------------------

const char kFinished[] = "Установка закончена";
// The leading space belongs to the status text, which is compared exactly.
const char kNotInstalled[] = " Установка не выполнена";

// Looks in both registry views, because a 32-bit and a 64-bit program see different keys under
// SOFTWARE. A record in either one counts.
bool RecordExists() {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zembrook\\Quorlane", 0, KEY_READ | view, &key) == 0) {
      RegCloseKey(key);
      return true;
    }
  }
  return false;
}

// The record lives outside the small drive, so Empty does not touch it. The tests call this before
// a run, lest an old record be taken for a new one, and again afterwards.
void RemoveRecord() { uidriver::DeleteMachineKey(L"SOFTWARE\\Zembrook", L"Quorlane"); }

std::wstring Shortcut() {
  wchar_t desktop[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, 0, desktop);  // the all-users desktop
  return std::wstring(desktop) + L"\\QUORLANE.lnk";
}

// The payload's size as the installer carries it.
uint64_t PayloadSize(const std::wstring& installer) {
  // Mapped as data, so no code of the installer runs. A file that cannot be loaded and a missing
  // resource both give 0, which the callers' check against 64 KiB catches.
  HMODULE image = LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!image) return 0;
  HRSRC found = FindResourceW(image, L"ARXIV", L"EXEFILE");
  uint64_t size = found ? SizeofResource(image, found) : 0;
  FreeLibrary(image);
  return size;
}

// What one run showed. The statuses stay in order, so the last one tells how the run ended. All
// three members are empty if the pages did not come.
struct Installation {
  std::wstring target;
  std::vector<std::string> statuses, messages;
};

// One installation through the pages, started in the drive's root; every box is answered OK.
Installation Install(const std::wstring& startFolder, const std::wstring& name) {
  Installation run;
  uidriver::Program program(gTamberly, startFolder);
  const installer_road::Pages pages = installer_road::FindPages(program);
  EXPECT_TRUE(pages.Found()) << "the pages did not come";
  if (!pages.Found()) return run;
  // The folder page opens in Program Files: the drive of the start folder is picked.
  EXPECT_TRUE(installer_road::ToReadyPage(pages, name, startFolder[0])) << "no ready page";
  run.target = uidriver::Text(GetDlgItem(pages.ready, ready_page::kTarget));
  installer_road::Outcome outcome =
      installer_road::Run(program, pages, GetDlgItem(pages.ready, ready_page::kInstallButton));
  EXPECT_TRUE(outcome.ended) << "the installation did not end";
  run.statuses = outcome.statuses;
  run.messages = outcome.messages;
  return run;
}

using InstallerOnAFullDisk = SmallDrive;

// Fills the drive to three levels and compares what the installer reports with what exists
// afterwards on the drive, in the registry and on the desktop. The last row is the control: it
// shows that the same checks do find a record, a shortcut and a program when there is room.
TEST_F(InstallerOnAFullDisk, AFailedUnpackLeavesNoRecordShortcutOrPartialFile) {
  const uint64_t payload = PayloadSize(gTamberly);
  ASSERT_GT(payload, 64 * KiB) << "no payload in the installer";
  // The sizes must be whole pages for LeaveFree. For a payload of 1000000 bytes, Pages gives
  // 1003520; half of that, cut down to a page, is 499712, and the second row leaves 1019904.
  struct Row {
    const char* what;
    uint64_t free;
    bool fits;
  } rows[] = {
      {"too small for the payload itself", Pages(payload) / 2 / 4096 * 4096, false},
      {"room for the payload, not for the converter it unpacks", Pages(payload) + 16 * KiB, false},
      {"room enough", 8 * MiB, true},
  };
  const std::wstring name = L"Квор лейн";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Empty();
    RemoveRecord();
    DeleteFileW(Shortcut().c_str());
    LeaveFree(row.free);

    Installation run = Install(root_, name);
    // A program folder on another drive would make the row pass or fail for reasons unrelated to
    // the full disk.
    ASSERT_EQ(run.target.rfind(drive_, 0), 0u) << "the program folder is not on the small drive: "
                                               << win::Utf8(run.target);
    for (const std::string& m : run.messages) std::printf("  [%s] message: %s\n", row.what, m.c_str());
    ASSERT_FALSE(run.statuses.empty());
    if (row.fits) {
      EXPECT_TRUE(run.messages.empty());
      EXPECT_EQ(run.statuses.back(), kFinished);
      EXPECT_TRUE(RecordExists());
      EXPECT_TRUE(Exists(Shortcut()));
      EXPECT_TRUE(Exists(run.target + L"\\Quorlane.exe")) << "the control installation did not unpack";
    } else {
      EXPECT_FALSE(run.messages.empty()) << "the user was told nothing";
      // Searches all the statuses, so a success shown briefly before the failure is caught as
      // well.
      EXPECT_EQ(std::count(run.statuses.begin(), run.statuses.end(), kFinished), 0);
      EXPECT_EQ(run.statuses.back(), kNotInstalled);
      EXPECT_FALSE(RecordExists()) << "a record names a folder without its program";
      EXPECT_FALSE(Exists(Shortcut())) << "a shortcut points at a folder without its program";
      // Nothing at all: not the payload, not part of the program, not the folder that the
      // installation made.
      std::map<std::wstring, uint64_t> left = Listing(root_);
      // The ballast is the test's own file; whatever else remains came from the installer.
      left.erase(kBallast);
      EXPECT_TRUE(left.empty()) << "left on the drive:\n" << Show(left);
    }
    RemoveRecord();
    DeleteFileW(Shortcut().c_str());
  }
}

// Without pages the same refusal ends with its own exit code: 6, the README's "the payload did
// not unpack the program files", and 11, "another error stopped the procedure (a full disk)",
// when not even the payload's file fits.
TEST_F(InstallerOnAFullDisk, ASilentInstallEndsWithTheCodeOfWhatFailedAndLeavesNothing) {
  const uint64_t payload = PayloadSize(gTamberly);
  ASSERT_GT(payload, 64 * KiB) << "no payload in the installer";
  struct Row {
    const char* what;
    uint64_t free;
    DWORD code;
  } rows[] = {
      {"too small for the payload itself", Pages(payload) / 2 / 4096 * 4096, 11},
      {"room for the payload, not for the converter it unpacks", Pages(payload) + 16 * KiB, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Empty();
    RemoveRecord();
    DeleteFileW(Shortcut().c_str());
    LeaveFree(row.free);
    // The folder goes last and without quotes, although its name contains a space.
    uidriver::Program program(gTamberly, root_, L"", L"/S /D=" + drive_ + L"\\Квор лейн");
    ASSERT_TRUE(program.WaitExit(120000)) << "the installation did not end";
    EXPECT_EQ(program.ExitCode(), row.code);
    EXPECT_FALSE(RecordExists()) << "a record names a folder without its program";
    EXPECT_FALSE(Exists(Shortcut())) << "a shortcut points at a folder without its program";
    std::map<std::wstring, uint64_t> left = Listing(root_);
    left.erase(kBallast);
    EXPECT_TRUE(left.empty()) << "left on the drive:\n" << Show(left);
  }
  RemoveRecord();
}

// Every file under the folder with its bytes, the record's path and date, and the shortcut's bytes.
std::map<std::wstring, std::string> InstallationState(const std::wstring& folder) {
  std::map<std::wstring, std::string> state;
  for (const auto& [name, size] : Listing(folder + L"\\")) {
    state[name] = ReadBytes(folder + L"\\" + name);
  }
  state[L"<shortcut>"] = ReadBytes(Shortcut());
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zembrook\\Quorlane", 0, KEY_READ | view, &key) != 0) continue;
    for (const wchar_t* value : {L"PathToProg", L"dattim"}) {
      std::string data(1024, '\0');
      DWORD size = static_cast<DWORD>(data.size());
      if (RegQueryValueExW(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) == 0)
        state[std::wstring(L"<record>") + value] = data.substr(0, size);
    }
    RegCloseKey(key);
  }
  return state;
}

// Installs with ample room, alters one file, takes a snapshot, then refills the drive and
// reinstalls through the installed page. The refused run must leave the files, record and shortcut
// byte for byte as they were.
TEST_F(InstallerOnAFullDisk, AFailedReinstallLeavesTheInstallationAsItWas) {
  const uint64_t payload = PayloadSize(gTamberly);
  ASSERT_GT(payload, 64 * KiB) << "no payload in the installer";
  RemoveRecord();
  DeleteFileW(Shortcut().c_str());
  LeaveFree(8 * MiB);
  Installation first = Install(root_, L"Квор лейн");
  ASSERT_FALSE(first.statuses.empty());
  ASSERT_EQ(first.statuses.back(), kFinished);
  // The installation as an older version left it: a replaced file would show.
  const std::wstring sample = first.target + L"\\Test1.txt";
  // Written before the snapshot. Without it, a reinstall that had replaced this file with
  // identical bytes would go unnoticed.
  std::ofstream(sample.c_str(), std::ios::binary | std::ios::trunc) << "an older sample";
  const auto before = InstallationState(first.target);
  // Guards the final comparison: two snapshots of an empty folder would be equal too.
  ASSERT_TRUE(before.count(L"Quorlane.exe"));

  // Room for the payload file, not for the program files it unpacks beside the old ones.
  LeaveFree(Pages(payload) + 16 * KiB);
  uidriver::Program program(gTamberly, root_);
  const installer_road::Pages pages = installer_road::FindPages(program);
  ASSERT_TRUE(pages.Found()) << "the pages did not come";
  uidriver::Click(GetDlgItem(pages.welcome, welcome_page::kNextButton));
  // The first installation's record and files are still there, so Next must lead to the page for
  // an installed program.
  ASSERT_TRUE(uidriver::WaitUntil([&] { return IsWindowVisible(pages.installed) != FALSE; })) << "no installed page";
  installer_road::Outcome again =
      installer_road::Run(program, pages, GetDlgItem(pages.installed, installed_page::kReinstallButton));
  ASSERT_TRUE(again.ended);
  for (const std::string& m : again.messages) std::printf("  message: %s\n", m.c_str());
  EXPECT_FALSE(again.messages.empty()) << "the user was told nothing";
  EXPECT_EQ(std::count(again.statuses.begin(), again.statuses.end(), kFinished), 0);
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print the whole contents of the program
  // files on a difference.
  EXPECT_TRUE(InstallationState(first.target) == before) << "the installation changed";
  RemoveRecord();
  DeleteFileW(Shortcut().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The tests read these three paths when they run, so they must be set before RUN_ALL_TESTS. They
  // come from the build's macros and are turned into Windows form.
  gQuorlane = uidriver::WindowsPath(QUORLANE_EXE);
  gCli = uidriver::WindowsPath(QUORLANE_CLI_EXE);
  gTamberly = uidriver::WindowsPath(TAMBERLY_EXE);
  CoInitialize(nullptr);
  int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
