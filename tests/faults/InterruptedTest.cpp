// Runs ended the hard way (TerminateProcess: "End task", a crash, a shutdown, power lost to the
// program) at chosen points: the converter window, quorlane-cli.exe and the installer's payload
// must never leave a file under its final name that is not complete. An older file under that
// name stays whole; a new name is either absent or complete. Temporary files may stay: nothing
// can remove them when the program is stopped like this.
#include "converter/tests/ConverterRoad.h"
#include "installer/Product.h"
#include "tests/driver/Driver.h"
#include "tests/faults/Common.h"
#include "tests/support/Reference.h"
#include "win32/Handles.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace faults;
using testsupport::ReferenceRecords;
using testsupport::SampleText;

// main fills these before RUN_ALL_TESTS, and the tests only read them. The last two name the built
// files that the unpacked ones are compared with.
std::wstring gQuorlane, gCli, gPayload, gConverterBuilt, gCompanions;
// Its length, 38 bytes, matters as much as its text: Written subtracts it, and the payload test
// tells an old file from a new one by size alone. No packed file may have the same size.
const std::string kOld = "an earlier output that must stay whole";

// Each test gets a scratch folder with an output folder inside it. Sources and captured console
// output belong in scratch_, never in out_, because the progress checks count whatever lies in
// out_.
class Interrupted : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = ScratchFolder(L"Прерванный запуск");
    out_ = scratch_ + L"\\Результаты";
    CreateDirectoryW(out_.c_str(), nullptr);
  }
  void TearDown() override { uidriver::RemoveTree(win::Utf8(scratch_)); }

  // The bytes in the output folder beyond an earlier output's: how far a run has got.
  uint64_t Written(bool old) const {
    uint64_t total = 0;
    for (const auto& [name, size] : Listing(out_)) total += size;
    // With the 38 old bytes and a temporary file of 1000, the sum 1038 gives 1000. The min keeps
    // the unsigned difference from wrapping round when less than the old output is there.
    return old ? total - std::min<uint64_t>(total, kOld.size()) : total;
  }

  // What may be under the final name after the run was ended.
  void ExpectWholeOrAbsent(const std::wstring& target, bool old, const std::string& complete) {
    const std::string now = ReadBytes(target);
    // ReadBytes gives "<missing>" for an absent file. So an absent name passes only where nothing
    // was there before, and losing the older file fails just as damaging it does. An empty file
    // fails in both cases.
    const bool whole = now == complete || now == (old ? kOld : "<missing>");
    EXPECT_TRUE(whole) << (old ? "the earlier output was damaged: " : "an incomplete output: ") << now.size()
                       << " bytes";
  }

  std::wstring scratch_, out_;
};

// ---- the converter window --------------------------------------------------------------------

TEST_F(Interrupted, TheWindowEndedDuringAConversion) {
  const std::string text = SampleText(32 << 20);
  // The 26 here must match the record length typed into the window below, or a finished run would
  // look damaged.
  const std::string complete = ReferenceRecords(text, 26);
  const std::wstring source = scratch_ + L"\\Длинный текст.txt";
  WriteBytes(source, text);
  struct Point {
    const char* what;
    // Given the window and whether an earlier output lies under the target name, since Written has
    // to leave that one out.
    std::function<bool(uidriver::ConverterWindow&, bool)> reached;
  } points[] = {
      {"as the bar shows", [](uidriver::ConverterWindow& w, bool) { return IsWindowVisible(w.ProgressBar()) != FALSE; }},
      {"a quarter written", [&](uidriver::ConverterWindow&, bool old) { return Written(old) >= complete.size() / 4; }},
      {"three quarters written",
       [&](uidriver::ConverterWindow&, bool old) { return Written(old) >= complete.size() / 4 * 3; }},
  };
  int caught = 0;
  for (const Point& point : points) {
    for (bool old : {true, false}) {
      SCOPED_TRACE(std::string(point.what) + (old ? ", an earlier output" : ", a new name"));
      const std::wstring target = out_ + L"\\записи.txt";
      DeleteFileW(target.c_str());
      if (old) WriteBytes(target, kOld);
      uidriver::ConverterWindow window(gQuorlane, scratch_);
      ASSERT_TRUE(window.Up()) << "the window did not appear";
      ASSERT_EQ(window.Start({L"26", source, target}), "");
      // A run that ends before its point also stops the wait, so a fast machine does not sit out
      // the two minutes. The target is checked in either case.
      bool reached = uidriver::WaitUntil([&] { return point.reached(window, old) || window.Process().WaitExit(0); }, 120000);
      ASSERT_TRUE(reached) << "the run neither got there nor ended";
      // Must be read before Kill, which changes the exit code. The process has to be alive and the
      // window still busy: a window that has finished its conversion stays open, and ending it
      // then shows nothing.
      caught += window.Process().ExitCode() == STILL_ACTIVE && !window.Idle();
      Kill(window.Process().Process());
      ExpectWholeOrAbsent(target, old, complete);
    }
  }
  std::printf("runs ended in the middle: %d of 6\n", caught);
  // A single point may be missed on a fast machine, so one catch in the six rounds is enough.
  EXPECT_GT(caught, 0) << "no run was caught before its end: the source is too small to show anything";
}

// ---- quorlane-cli.exe ------------------------------------------------------------------------

// The source comes through a pipe that the test feeds, so each point is reached for certain: the
// program waits for the rest while the test ends it.
TEST_F(Interrupted, TheConsoleConverterEndedDuringAConversion) {
  const std::string text = SampleText(16 << 20);
  // No record length is passed on the command line below, so this 26 relies on the program's
  // default.
  const std::string complete = ReferenceRecords(text, 26);
  enum class Fed { Nothing, Half, AllButTheEnd, All };
  const std::pair<const char*, Fed> points[] = {
      {"nothing read yet", Fed::Nothing},
      {"half the text read", Fed::Half},
      {"the whole text read, its end not yet", Fed::AllButTheEnd},
      {"just after the end of the text", Fed::All},
  };
  for (const auto& [what, fed] : points) {
    for (bool old : {true, false}) {
      SCOPED_TRACE(std::string(what) + (old ? ", an earlier output" : ", a new name"));
      const std::wstring target = out_ + L"\\записи.txt";
      DeleteFileW(target.c_str());
      if (old) WriteBytes(target, kOld);

      // Handles made with these attributes can be inherited, which the child needs for its
      // standard input and output.
      SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
      HANDLE readEnd = nullptr, writeEnd = nullptr;
      ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16));
      win::File reader(readEnd), writer(writeEnd);
      // The child must not inherit the write end. Holding a copy of it, the child would keep its
      // own input open and never see the end of the text when the test closes the writer.
      SetHandleInformation(writer.Get(), HANDLE_FLAG_INHERIT, 0);
      const std::wstring errFile = scratch_ + L"\\stderr.txt";
      win::File err(CreateFileW(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
      win::Kernel process(
          StartConsole(gCli, {L"--force", L"-o", target, L"-"}, scratch_, reader.Get(), err.Get(), err.Get()));
      ASSERT_TRUE(process);
      // With the test's copy of the read end closed, a write to the pipe fails once the child is
      // gone, instead of blocking for ever on a full pipe.
      reader.Reset();
      err.Reset();

      // Sends text[from, to) in pieces of up to 64 KiB. WriteFile blocks while the pipe is full,
      // so on return the program has read everything but what the pipe still buffers. False means
      // that the program closed its end.
      auto feed = [&](size_t from, size_t to) {
        for (size_t at = from; at < to;) {
          DWORD size = static_cast<DWORD>(std::min<size_t>(to - at, 1 << 16)), written = 0;
          if (!WriteFile(writer.Get(), text.data() + at, size, &written, nullptr)) return false;
          at += written;
        }
        return true;
      };
      // Its temporary output appears once it has opened it.
      ASSERT_TRUE(uidriver::WaitUntil([&] { return Listing(out_).size() > (old ? 1u : 0u); }, 30000))
          << "no temporary output appeared";
      if (fed != Fed::Nothing) {
        ASSERT_TRUE(feed(0, fed == Fed::Half ? text.size() / 2 : text.size()));
      }
      // Part of it on the disk; with the whole text, most of it (the rest is in the program's hands).
      if (fed == Fed::Half) {
        // Half the text makes roughly half the records, and an eighth of them is asked for, which
        // leaves room for what the program still buffers.
        ASSERT_TRUE(uidriver::WaitUntil([&] { return Written(old) >= complete.size() / 8; }, 60000));
      }
      // The writer stays open here, so the program cannot know that the text is over and has no
      // reason to finish its output.
      if (fed == Fed::AllButTheEnd) {
        ASSERT_TRUE(uidriver::WaitUntil([&] { return Written(old) >= complete.size() / 2; }, 60000));
      }
      // Closing the only write end is what signals the end of the text. Kill follows without a
      // wait, so the run may be stopped before, during or after the final step, and either whole
      // state is accepted.
      if (fed == Fed::All) writer.Reset();
      Kill(process.Get());
      writer.Reset();
      ExpectWholeOrAbsent(target, old, complete);
    }
  }
}

// ---- the payload -----------------------------------------------------------------------------

TEST_F(Interrupted, ThePayloadEndedWhileUnpacking) {
  std::vector<std::wstring> names;
  for (const char* name : product::kProgramFiles) names.push_back(win::Wide(name));
  std::vector<std::string> complete;
  // Runs parallel to names: complete[i] is what names[i] must hold. The converter comes from its
  // own build path, the others from the companion folder.
  for (const std::wstring& name : names)
    complete.push_back(ReadBytes(name == L"Quorlane.exe" ? gConverterBuilt : gCompanions + L"\\" + name));
  // Without this check a file missing from the build would read as "<missing>" and equal a file
  // that the payload never wrote.
  for (const std::string& bytes : complete) ASSERT_NE(bytes, "<missing>") << "a packed file is not in the build";

  const std::wstring folder = out_;
  // In an empty folder any file under a final name counts. Over an earlier installation only one
  // whose size differs from the 38 bytes of kOld does, which spares reading whole files at each
  // poll.
  auto placed = [&](bool old) {  // final names that hold something new
    int count = 0;
    for (const std::wstring& name : names) {
      WIN32_FILE_ATTRIBUTE_DATA data{};
      if (GetFileAttributesExW((folder + L"\\" + name).c_str(), GetFileExInfoStandard, &data))
        count += !old || data.nFileSizeHigh != 0 || data.nFileSizeLow != kOld.size();
    }
    return count;
  };
  auto others = [&] {  // files that are neither the payload nor a final name
    int count = 0;
    for (const auto& [name, size] : Listing(folder))
      count += name != L"ARXIV.EXE" && std::find(names.begin(), names.end(), name) == names.end();
    return count;
  };
  struct Point {
    const char* what;
    std::function<bool(bool)> reached;  // given whether older files are there
  } points[] = {
      {"at once", [](bool) { return true; }},
      {"its first temporary file made", [&](bool) { return others() > 0; }},
      {"one file in place", [&](bool old) { return placed(old) >= 1; }},
      {"three files in place", [&](bool old) { return placed(old) >= 3; }},
      {"not at all", [](bool) { return false; }},
  };
  int caught = 0;  // runs ended with their work under way
  for (const Point& point : points) {
    for (bool old : {true, false}) {
      SCOPED_TRACE(std::string(point.what) + (old ? ", over an earlier installation" : ", in an empty folder"));
      // Built anew for each round, so temporary files left by the last ended run are not counted
      // by others().
      uidriver::RemoveTree(win::Utf8(folder));
      CreateDirectoryW(folder.c_str(), nullptr);
      // The payload runs from inside the folder it unpacks into, which is why others() has to
      // leave its name out.
      ASSERT_TRUE(CopyFileW(gPayload.c_str(), (folder + L"\\ARXIV.EXE").c_str(), FALSE));
      if (old)
        for (const std::wstring& name : names) WriteBytes(folder + L"\\" + name, kOld);
      win::Kernel process(StartConsole(folder + L"\\ARXIV.EXE", {}, folder, L"NUL", scratch_ + L"\\out.txt", scratch_ + L"\\err.txt"));
      ASSERT_TRUE(process);
      bool ended = false;
      // The result is not checked: a run that neither reaches its point nor ends in 30 seconds is
      // ended where it stands and judged alike. The point is tested first, so a run that reaches
      // it and exits between two polls leaves ended false.
      uidriver::WaitUntil(
          [&] { return point.reached(old) || (ended = WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0); }, 30000);
      Kill(process.Get());
      DWORD code = 0;
      GetExitCodeProcess(process.Get(), &code);
      // The exit code means something only for a run that ended by itself; otherwise it is the one
      // Kill gave. Ending a process that has already exited does not change its code.
      if (ended) {
        EXPECT_EQ(code, 0u) << "the payload failed on its own";
      }
      const int done = placed(old), temporary = others();
      std::printf("  %-30s %-5s %s, %d of 6 in place, %d other files\n", point.what, old ? "over" : "empty",
                  ended ? "ended by itself" : "ended by the test", done, temporary);
      // Three files in place and one temporary count as caught. Nothing begun, or all six in
      // place, does not. The 6 must follow the number of names in kProgramFiles.
      caught += !ended && (done > 0 || temporary > 0) && done < 6;
      for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(win::Utf8(names[i]));
        const std::string now = ReadBytes(folder + L"\\" + names[i]);
        const bool whole = now == complete[i] || now == (old ? kOld : "<missing>");
        EXPECT_TRUE(whole) << (old ? "an earlier file was damaged: " : "an incomplete file: ") << now.size() << " bytes";
        // A run that ended by itself has no excuse for an older or absent file. The point "not at
        // all" is never reached, so it leads here.
        if (ended) {
          EXPECT_TRUE(now == complete[i]) << "a whole run left this behind";
        }
      }
    }
  }
  EXPECT_GT(caught, 0) << "no run was ended with its work under way";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gQuorlane = uidriver::WindowsPath(QUORLANE_EXE);
  gCli = uidriver::WindowsPath(QUORLANE_CLI_EXE);
  gPayload = uidriver::WindowsPath(PAYLOAD_EXE);
  // The same program as gQuorlane, so the payload must have been packed from this very build for
  // the bytes to match.
  gConverterBuilt = uidriver::WindowsPath(QUORLANE_EXE);
  gCompanions = uidriver::WindowsPath(COMPANION_DIR);
  return RUN_ALL_TESTS();
}
