// The window while it converts: Exit waits for the output to be complete, and a drop that comes
// meanwhile is not taken up, neither then nor afterwards. The texts are long enough for the
// conversion to be under way when the test acts; a test says so when they were not.
#include "converter/tests/WindowFixture.h"

#include "tests/support/Reference.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace window_test {
namespace {

using namespace uidriver;
using WindowExitAndBusy = WindowFixture;

// The conversion starts at the save dialog's OK and has run a while by the time the dialog has
// gone and the bar shows: long enough to be under way still.
constexpr size_t kLongText = 256 << 20;

TEST_F(WindowExitAndBusy, ExitDuringALongConversionEndsTheProgramAfterTheOutputIsComplete) {
  const fs::path source = texts_ / L"Длинный текст.txt";
  const std::string text = testsupport::MixedText(kLongText);
  WriteBytes(source, text);
  ASSERT_EQ(Window().Start({std::nullopt, source.wstring()}), "");
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(progress_) != FALSE; }, 30000)) << "the bar never showed";
  Click(exitButton_);
  // The click is looked at once the program has taken it, which it does between two blocks.
  ASSERT_TRUE(Window().Drain()) << "the program ended before it could be seen to take the click";
  EXPECT_TRUE(IsWindowVisible(progress_)) << "the conversion was over before Exit was taken: make the text longer";
  ASSERT_TRUE(Window().Process().WaitExit(120000)) << "the program did not end";
  EXPECT_EQ(Window().Process().ExitCode(), 0u);
  EXPECT_TRUE(ReadBytes(folder_ / L"Длинный текст_.txt") == testsupport::ReferenceRecords(text, 26))
      << "the output is not complete";
}

TEST_F(WindowExitAndBusy, ADropDuringAConversionIsIgnored) {
  const fs::path source = texts_ / L"Длинный текст.txt", dropped = texts_ / L"брошенный.txt";
  WriteBytes(source, testsupport::MixedText(kLongText));
  WriteBytes(dropped, "ab\r\n");
  ASSERT_EQ(Window().Start({std::nullopt, source.wstring()}), "");
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(progress_) != FALSE; }, 30000)) << "the bar never showed";
  DropFiles(main_, {dropped.wstring()});
  ASSERT_TRUE(Window().Drain());  // the drop has been handled, and the conversion was still running then:
  ASSERT_TRUE(IsWindowVisible(progress_)) << "the conversion ended before the drop arrived: make the text longer";
  WaitConverted();
  Settle();  // a drop taken up afterwards would show its save dialog by now
  EXPECT_FALSE(fs::exists(folder_ / L"брошенный_.txt"));
}

}  // namespace
}  // namespace window_test
