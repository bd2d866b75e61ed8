// The window while the text is converted on a thread of its own: it answers the system at any
// moment, its bar runs to the end, and a session that ends under it leaves no output behind and
// the target as it was. The texts are long enough for the conversion to be under way when the
// test acts; a test says so when they were not.
#include "converter/tests/WindowFixture.h"

#include "tests/support/Reference.h"
#include "win32/Handles.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace window_test {
namespace {

using namespace uidriver;
using WindowWhileConverting = WindowFixture;

// A multiple of 32: the bar's last step is the size itself. The conversion starts at the save
// dialog's OK and has run a while by the time the dialog has gone and the bar shows.
constexpr size_t kLongText = 256 << 20;
// Longer still where the bar is watched from its showing to the end: the conversion has run for as
// long as the save dialog took to close, and on a loaded machine that can be most of a shorter one.
constexpr size_t kWatchedText = 2 * kLongText;

// The window's thread has taken a message sent now, within the given time.
bool Answers(HWND window, UINT timeoutMs) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

// Names in the folder that the window's temporary outputs have.
std::vector<std::string> TemporaryFiles(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& name : FolderEntries(folder.wstring()))
    if (name.rfind("~Quorlane-", 0) == 0) found.push_back(name);
  return found;
}

// Every position of the bar seen while the window converted, each read right after the window had
// answered: it never goes back, it moves on the way, and it stops at the size of the source.
TEST_F(WindowWhileConverting, TheWindowAnswersWhileTheBarRunsToTheSourceSize) {
  const fs::path source = texts_ / L"Длинный текст.txt", target = texts_ / L"записи.txt";
  const std::string text = testsupport::MixedText(kWatchedText);
  WriteBytes(source, text);
  ASSERT_EQ(Window().Start({std::nullopt, source.wstring(), target.wstring()}), "");
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(progress_) != FALSE; }, 30000)) << "the bar never showed";
  std::vector<int> seen;
  bool answered = true;
  while (IsWindowVisible(progress_) && answered) {
    answered = Answers(main_, 5000);  // what Windows waits before it calls a window hung
    seen.push_back(ProgressPosition(progress_));
  }
  ASSERT_TRUE(answered) << "the window did not answer during the conversion";
  WaitConverted();
  EXPECT_EQ(ProgressMax(progress_), static_cast<int>(kWatchedText));
  EXPECT_EQ(ProgressPosition(progress_), static_cast<int>(kWatchedText));
  ASSERT_GE(seen.size(), 2u);
  std::set<int> under;
  for (size_t i = 0; i < seen.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(seen[i - 1], seen[i]) << "the bar went back";
    }
    if (seen[i] < static_cast<int>(kWatchedText)) under.insert(seen[i]);
  }
  EXPECT_GE(under.size(), 2u) << "the bar was not seen to move: make the text longer (" << seen.size()
                              << " looks, the first at " << seen.front() << ")";
  EXPECT_TRUE(ReadBytes(target) == testsupport::ReferenceRecords(text, 26)) << "the output is not the reference's";
}

// A scanner that holds the target keeps the finished output waiting for its name, up to the
// retries' end; the window answers all the while, then names the target, which stays as it was,
// and leaves no output of its own.
TEST_F(WindowWhileConverting, TheWindowAnswersWhileTheOutputWaitsForItsHeldTarget) {
  const fs::path source = texts_ / L"Длинный текст.txt", target = texts_ / L"записи.txt";
  // Long enough that the worker, which starts at the save dialog's OK, is still converting when the
  // bar shows and the target is taken.
  WriteBytes(source, testsupport::MixedText(kLongText));
  WriteBytes(target, "an earlier output");
  const std::set<std::wstring> before = Names(texts_);
  ASSERT_EQ(Window().Start({std::nullopt, source.wstring(), target.wstring()}), "");
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(progress_) != FALSE; }, 30000)) << "the bar never showed";
  win::File holder(CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder) << "the test could not hold the target";
  ASSERT_TRUE(IsWindowVisible(progress_)) << "the conversion was over before the target was held: make the text longer";
  HWND box = nullptr;
  bool answered = true;
  // Until the run is over (the bar goes before the box comes); a run that named the target all
  // the same comes to no box, and the wait for it below fails.
  while (IsWindowVisible(progress_) && !(box = FindMessageBox(Pid())) && answered) answered = Answers(main_, 1000);
  ASSERT_TRUE(answered) << "the window did not answer while the output waited for the target";
  ASSERT_TRUE(box = WaitMessageBox(Pid()));
  EXPECT_EQ(MessageBoxText(box), L"Unable to create file \"" + target.wstring() + L"\"");
  holder.Reset();
  AnswerMessageBox(box);
  WaitIdle();
  EXPECT_EQ(ReadBytes(target), "an earlier output");
  EXPECT_EQ(Names(texts_), before) << "an output was left beside the target";
}

// Windows may end the program as soon as it has answered the end of the session: by then the
// output must be gone and the target as it was, whatever the conversion was doing. Then the
// program ends of itself.
TEST_F(WindowWhileConverting, AnEndingSessionLeavesNoOutputAndTheTargetAsItWas) {
  const fs::path source = texts_ / L"Длинный текст.txt", target = texts_ / L"записи.txt";
  const std::string plain = testsupport::MixedText(kLongText);
  // A text in UTF-8 whose first character that 1251 lacks comes at once: the session ends while
  // the question stands and the worker waits for its answer.
  std::string asking = "caf\xC3\xA9\r\n";
  while (asking.size() < (8 << 20)) asking += "\xD0\x96\xD0\xB8\xD0\xBB-\xD0\xB1\xD1\x8B\xD0\xBB \xD0\xBA\xD0\xBE\xD1\x82\r\n";
  struct Case {
    const char* what;
    const std::string& text;
    bool old;    // an earlier output under the target's name
    bool asked;  // the question about a character that 1251 lacks is up
  };
  const Case cases[] = {
      {"converting, an earlier output", plain, true, false},
      {"converting, a new name", plain, false, false},
      {"asking, an earlier output", asking, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(target);
    if (c.old) WriteBytes(target, "an earlier output");
    WriteBytes(source, c.text);
    const std::set<std::wstring> before = Names(texts_);
    ASSERT_EQ(Window().Start({std::nullopt, source.wstring(), target.wstring(), true}), "");
    if (c.asked) {
      ASSERT_TRUE(WaitMessageBox(Pid(), 30000)) << "no question";
    } else {
      ASSERT_TRUE(WaitUntil([&] { return !TemporaryFiles(texts_).empty() && IsWindowVisible(progress_); }, 30000))
          << "the conversion was not seen under way";
    }
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(main_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &result))
        << "the window did not answer the end of the session";
    // Now, before the program has ended: Windows need not wait for more.
    EXPECT_TRUE(TemporaryFiles(texts_).empty()) << "the output was left when the session ended";
    EXPECT_EQ(ReadBytes(target), c.old ? "an earlier output" : "<missing>");
    EXPECT_EQ(Names(texts_), before);
    ASSERT_TRUE(Window().Process().WaitExit(30000)) << "the program did not end with the session";
    EXPECT_EQ(Window().Process().ExitCode(), 0u);
    Restart();
  }
}

}  // namespace
}  // namespace window_test
