// quorlane-cli on Linux: a disk that fills up for real (a small tmpfs that with-small-drive.sh
// mounts, its path in QUORLANE_SMALL_DRIVE), and a run killed with SIGKILL at chosen points.
// An earlier output stays byte for byte, a new name is absent or complete, and a failed run
// leaves nothing on the disk.
#include "tests/support/FileBytes.h"
#include "tests/support/Reference.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Runs the converter as a child process, breaks its work off in two ways and compares what is left
// with the old output or with ReferenceRecords. The FullDisk test fills a small drive with
// ballast, lists it, runs the program and expects the same listing after a failure. The kill test
// feeds the source through a named pipe and sends SIGKILL once enough output has appeared. Both
// use Start, which redirects the child's streams, and Wait, which turns its end into one number.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ReferenceRecords;
using testsupport::SampleText;

constexpr uint64_t KiB = 1024, MiB = 1024 * KiB;
const std::string kOld = "an earlier output that must stay as it is";

using testsupport::ReadBytes;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Names are relative to the folder and folders count as 0, so two listings differ when an entry
// came, went or changed its size. New bytes of the same length do not show, which is why the tests
// also read the target.
std::map<std::string, uintmax_t> Listing(const fs::path& folder) {
  std::map<std::string, uintmax_t> listing;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    listing[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? entry.file_size() : 0;
  return listing;
}

std::string Show(const std::map<std::string, uintmax_t>& listing) {
  std::string text;
  for (const auto& [name, size] : listing) text += "  " + name + " (" + std::to_string(size) + ")\n";
  return text;
}

struct Outcome {
  // Stands for a run that has not ended yet.
  int code = -1;
  std::string err;
};

// Started with the given standard input; stderr into a file of the scratch folder.
pid_t Start(const std::vector<std::string>& args, const std::string& input, const fs::path& errFile) {
  std::vector<char*> argv{const_cast<char*>(QUORLANE_CLI)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // posix_spawn finds the end of the arguments by this null. The other pointers borrow from args,
  // which must stay unchanged until the spawn.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child opens these in place of its own descriptors 0 and 2; its stdout stays the test's.
  // Opening a FIFO for reading blocks until it has a writer, so the kill test opens its own end
  // before it calls Start.
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawn returns an error number and leaves errno out of it, hence the test against 0.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal is told as shells tell it: SIGKILL is 9 and gives 137, apart from the 74
  // that a failed write is expected to give.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's folder.
    scratch_ = fs::temp_directory_path() / ("quorlane-faults-" + std::to_string(getpid()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    // With an error_code remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }
  fs::path scratch_;
};

// ---- a full disk -----------------------------------------------------------------------------

class FullDisk : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    const char* drive = std::getenv("QUORLANE_SMALL_DRIVE");
    ASSERT_TRUE(drive && *drive) << "no small drive: run under tests/faults/with-small-drive.sh SIZE -- ...";
    drive_ = drive;
    struct statvfs disk {};
    ASSERT_EQ(statvfs(drive_.c_str(), &disk), 0);
    ASSERT_LT(uint64_t{disk.f_blocks} * disk.f_frsize, 256 * MiB) << "not the small drive";
    Empty();
  }
  void TearDown() override {
    Empty();
    Scratch::TearDown();
  }
  void Empty() {
    for (const auto& entry : fs::directory_iterator(drive_)) fs::remove_all(entry.path());
  }
  uint64_t Free() const {
    struct statvfs disk {};
    statvfs(drive_.c_str(), &disk);
    // f_bavail leaves out blocks reserved for the superuser, so this is the room an ordinary
    // process can use.
    return uint64_t{disk.f_bavail} * disk.f_frsize;
  }
  // Real data: a file merely made long would be sparse and take no room.
  void LeaveFree(uint64_t bytes) {
    // Has to come after the old target and the source are on the drive, because files written
    // later would use up the room left here.
    const uint64_t free = Free();
    ASSERT_GE(free, bytes);
    std::ofstream out(drive_ / "ballast.bin", std::ios::binary);
    const std::string chunk(MiB, '\0');
    // With 16 MiB free and 64 KiB wanted, 16320 KiB are to be written: fifteen whole chunks and a
    // last one of 960 KiB.
    for (uint64_t left = free - bytes; left > 0;) {
      size_t size = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
      out.write(chunk.data(), static_cast<std::streamsize>(size));
      left -= size;
    }
    // Closing flushes the stream's buffer. Before that, good() could miss a failed write and
    // Free() would not count the buffered bytes.
    out.close();
    ASSERT_TRUE(out.good());
    // Space goes out in whole blocks, so an exact match needs a multiple of the block size; the
    // cases use 0, 64 KiB, 256 KiB and 8 MiB.
    ASSERT_EQ(Free(), bytes) << "the ballast did not leave the room wanted";
  }
  fs::path drive_;
};

TEST_F(FullDisk, TheConverterEndsWithAnErrorAndKeepsWhatItWasToReplace) {
  const std::string text = SampleText(MiB);
  const fs::path source = scratch_ / "текст.txt";
  WriteBytes(source, text);
  struct Case {
    const char* what;
    bool oldTarget;
    uint64_t free;
    // Marks the control row: the same run with room enough must succeed, so the other rows'
    // failures can be put down to the space.
    bool fits;
  } cases[] = {
      {"an earlier output and 64 KiB free", true, 64 * KiB, false},
      {"a new name and nothing free", false, 0, false},
      {"a new name and 256 KiB free", false, 256 * KiB, false},
      {"an earlier output and room enough", true, 8 * MiB, true},
  };
  for (const Case& c : cases) {
    for (bool besideSource : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (besideSource ? ", beside its source" : ", named by -o"));
      Empty();
      fs::path target = drive_ / "результат.rec";
      std::vector<std::string> args = {"--force", "-o", target.string(), source.string()};
      if (besideSource) {
        WriteBytes(drive_ / "текст.txt", text);
        // Without -o the output lands beside the source, with an underscore before the extension.
        target = drive_ / "текст_.txt";
        args = {"--force", (drive_ / "текст.txt").string()};
      }
      if (c.oldTarget) WriteBytes(target, kOld);
      LeaveFree(c.free);
      // Taken with the ballast and the old target in place, so a temporary file left behind shows
      // up as a difference.
      const auto before = Listing(drive_);

      // Kept off the small drive, where it would take room and change the listing.
      const fs::path errFile = scratch_ / "stderr.txt";
      Outcome run;
      run.code = Wait(Start(args, "/dev/null", errFile));
      run.err = ReadBytes(errFile);
      if (c.fits) {
        EXPECT_EQ(run.code, 0) << run.err;
        // EXPECT_EQ would print both texts in full on a mismatch.
        EXPECT_TRUE(ReadBytes(target) == ReferenceRecords(text, 26)) << "the output is not the source's records";
        continue;
      }
      // A failed write, whether the disk filled during the writes or at the last flush.
      EXPECT_EQ(run.code, 74) << run.err;
      EXPECT_NE(run.err.find("\"" + target.string() + "\""), std::string::npos) << run.err;
      EXPECT_EQ(ReadBytes(target), c.oldTarget ? kOld : "<missing>");
      EXPECT_EQ(Listing(drive_), before) << "left on the drive:\n" << Show(Listing(drive_));
    }
  }
}

// ---- killed in the middle --------------------------------------------------------------------

// The source comes through a pipe that the test feeds, so each point is reached for certain.
TEST_F(Scratch, KilledAtAnyPointTheConverterLeavesTheOldOutputOrTheNewWhole) {
  const std::string text = SampleText(16 * MiB);
  const std::string complete = ReferenceRecords(text, 26);
  const fs::path out = scratch_ / "out";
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
      fs::remove_all(out);
      fs::create_directories(out);
      const fs::path target = out / "записи.txt";
      if (old) WriteBytes(target, kOld);
      // Counts the output so far without knowing the temporary file's name: everything in the
      // folder less the old output. With the old 41 bytes present, a total of 1041 gives 1000;
      // std::min keeps the unsigned difference from wrapping below zero.
      auto written = [&] {
        uintmax_t total = 0;
        for (const auto& [name, size] : Listing(out)) total += size;
        return old ? total - std::min<uintmax_t>(total, kOld.size()) : total;
      };
      auto waitFor = [&](const std::function<bool()>& cond) {
        // 6000 looks 10 ms apart, so it gives up after about a minute.
        for (int i = 0; i < 6000; ++i) {
          if (cond()) return true;
          usleep(10000);
        }
        return false;
      };
      const fs::path fifo = scratch_ / "pipe";
      fs::remove(fifo);
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      // On Linux O_RDWR opens a FIFO at once, where O_WRONLY would wait for a reader that has not
      // been started.
      int writer = open(fifo.c_str(), O_RDWR);  // held open, so the program sees no end of text
      ASSERT_GE(writer, 0);
      pid_t pid = Start({"--force", "-o", target.string(), "-"}, fifo.string(), scratch_ / "stderr.txt");
      ASSERT_GT(pid, 0);
      // One entry more than before the start shows that the program has begun its output, so even
      // the earliest kill falls within the run.
      ASSERT_TRUE(waitFor([&] { return Listing(out).size() > (old ? 1u : 0u); })) << "no temporary output appeared";
      auto feed = [&](size_t to) {
        for (size_t at = 0; at < to;) {
          // write may take less than it was offered, so the position moves on by what it returned.
          ssize_t n = write(writer, text.data() + at, std::min<size_t>(to - at, 1 << 16));
          if (n <= 0) return false;
          at += static_cast<size_t>(n);
        }
        return true;
      };
      if (fed != Fed::Nothing) {
        // A pipe holds a small part of these megabytes, so feed cannot return before the program
        // has read nearly all of what was asked for.
        ASSERT_TRUE(feed(fed == Fed::Half ? text.size() / 2 : text.size()));
      }
      if (fed == Fed::Half) {
        // Reading alone does not prove that output has reached the folder. The thresholds, an
        // eighth here and half below, stay under the share of the text fed, which leaves room for
        // what the program still buffers.
        ASSERT_TRUE(waitFor([&] { return written() >= complete.size() / 8; }));
      }
      if (fed == Fed::AllButTheEnd) {
        ASSERT_TRUE(waitFor([&] { return written() >= complete.size() / 2; }));
      }
      if (fed == Fed::All) {
        close(writer);
        writer = -1;
      }
      // SIGKILL cannot be caught, so the program gets no chance to tidy up. A temporary file may
      // remain; the checks below look at the target alone.
      kill(pid, SIGKILL);
      // Once the child has been reaped it can write no more, and the target read below is final.
      Wait(pid);
      if (writer >= 0) close(writer);
      const std::string now = ReadBytes(target);
      // The kill may fall before or after the target is replaced, so both states pass: the
      // complete records, or what was there before.
      const bool whole = now == complete || now == (old ? kOld : "<missing>");
      EXPECT_TRUE(whole) << (old ? "the earlier output was damaged: " : "an incomplete output: ") << now.size()
                         << " bytes";
    }
  }
}

}  // namespace
