// The window's conversion on its own thread, without the window: what shows (the bar, the
// question) comes to the caller's thread, the worker waits for the answer, a cancelled run leaves
// no output and the target as it was, and the worker's errors reach the caller. Expected records
// are worked out by hand.
#include "converter/WindowConversion.h"

#include "converter/WindowMessages.h"
#include "tests/driver/Driver.h"
#include "win32/Text.h"
#include "tests/driver/Scratch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

using window_conversion::Conversion;
using window_conversion::Outcome;

class WindowConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    folder_ = win::Utf8(temp) + "преобразование окна " + scratch::RunTag();
    ASSERT_TRUE(CreateDirectoryW(win::Wide(folder_).c_str(), nullptr));
  }
  void TearDown() override {
    for (const std::string& name : Names()) DeleteFileW(win::Wide(Path(name)).c_str());
    RemoveDirectoryW(win::Wide(folder_).c_str());
  }
  std::string Path(const std::string& name) const { return folder_ + "\\" + name; }
  static void Write(const std::string& path, const std::string& bytes) {
    win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
  }
  static std::string Read(const std::string& path) { return uidriver::ReadBytes(win::Wide(path)); }
  std::set<std::string> Names() const {
    const std::vector<std::string> entries = uidriver::FolderEntries(win::Wide(folder_));
    return {entries.begin(), entries.end()};
  }

  win::Application app_{window_messages::kLayerTexts};
  std::string folder_;
};

// 32 lines of 98 letters: 3200 bytes, so the bar's step is 100 and its last position 3200. At
// N = 26 each line is padded from 98 to 104. The same whether Run starts the worker or Start has
// started it before (the window's way: the worker converts while the bar is shown), on a thread of
// its own or on one made ahead.
TEST_F(WindowConversion, TheBarMovesOnTheCallersThreadToItsLastStep) {
  const std::string source = Path("текст.txt"), target = Path("записи.txt");
  std::string text, records;
  for (int i = 0; i < 32; ++i) {
    text += std::string(98, 'x') + "\r\n";
    records += std::string(98, 'x') + std::string(6, ' ');
  }
  Write(source, text);
  enum class Started { kByRun, kBefore, kOnAReadyThread };
  for (Started started : {Started::kByRun, Started::kBefore, Started::kOnAReadyThread}) {
    SCOPED_TRACE(started == Started::kByRun ? "started by Run"
                 : started == Started::kBefore ? "started before Run" : "started on a thread made ahead");
    DeleteFileW(win::Wide(target).c_str());
    window_conversion::ReadyThread ready;
    Conversion conversion({source, target, 26, records::Layout::kPadded, false}, window_messages::kFileTexts);
    if (started == Started::kBefore) conversion.Start();
    if (started == Started::kOnAReadyThread) conversion.Start(ready);
    EXPECT_EQ(conversion.ProgressMax(), 3200);
    std::vector<int32_t> positions;
    bool elsewhere = false;
    const DWORD caller = GetCurrentThreadId();
    const Outcome outcome = conversion.Run(
        app_,
        [&](int32_t position) {
          positions.push_back(position);
          elsewhere |= GetCurrentThreadId() != caller;
        },
        [](const codepage::Fault&) { return false; });
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.replaced, 0u);
    EXPECT_FALSE(elsewhere) << "the bar was moved from another thread";
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 3200);
    for (size_t i = 1; i < positions.size(); ++i) {
      EXPECT_LT(positions[i - 1], positions[i]);
      EXPECT_EQ(positions[i] % 100, 0) << "a position between two steps";
    }
    EXPECT_EQ(Read(target), records);
    EXPECT_EQ(Names(), (std::set<std::string>{"текст.txt", "записи.txt"}));
  }
}

// "café é" in UTF-8: the question comes once, at the first é, on the caller's thread; yes replaces
// both (e), no stops the run with the window's text and leaves no output.
TEST_F(WindowConversion, TheQuestionIsAskedOnceOnTheCallersThread) {
  const std::string source = Path("текст.txt"), target = Path("записи.txt");
  Write(source, "caf\xC3\xA9 \xC3\xA9\r\n");
  for (bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "yes" : "no");
    DeleteFileW(win::Wide(target).c_str());
    Conversion conversion({source, target, 8, records::Layout::kPadded, true}, window_messages::kFileTexts);
    int asked = 0;
    bool elsewhere = false;
    uint64_t line = 0;
    char32_t code = 0;
    const DWORD caller = GetCurrentThreadId();
    const auto ask = [&](const codepage::Fault& fault) {
      ++asked;
      elsewhere |= GetCurrentThreadId() != caller;
      line = fault.line;
      code = fault.code;
      return replace;
    };
    std::string error = "<no error>";
    Outcome outcome;
    try {
      outcome = conversion.Run(app_, [](int32_t) {}, ask);
    } catch (const codepage::RecodeError& e) {
      error = e.what();
    }
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(elsewhere) << "asked from another thread";
    EXPECT_EQ(line, 1u);
    EXPECT_EQ(code, U'\u00E9');
    if (replace) {
      EXPECT_EQ(error, "<no error>");
      EXPECT_EQ(outcome.replaced, 2u);
      EXPECT_EQ(Read(target), "cafe e  ");
    } else {
      EXPECT_EQ(error, "В строке 1 есть символ U+00E9, которого нет в кодировке Windows-1251");
      EXPECT_EQ(Read(target), "<missing>");
    }
    EXPECT_EQ(Names().size(), replace ? 2u : 1u) << "an output was left beside the target";
  }
}

// Cancelled from the caller's thread (as the window does when the session ends), at the bar's
// first step or while the question waits for its answer: once Cancel returns, the output is gone
// and the target holds what it held.
TEST_F(WindowConversion, ACancelledRunLeavesNoOutputAndTheTargetAsItWas) {
  const std::string source = Path("текст.txt"), target = Path("записи.txt");
  std::string plain;
  while (plain.size() < (64 << 20)) plain += "the cat sat on the mat\r\n";  // far longer than a step
  struct Case {
    const char* what;
    std::string text;
    bool fromUtf8;
  };
  const Case cases[] = {
      {"at the first step", plain, false},
      {"while the question waits", "caf\xC3\xA9\r\n" + plain, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(source, c.text);
    Write(target, "an earlier output");
    Conversion conversion({source, target, 26, records::Layout::kPadded, c.fromUtf8}, window_messages::kFileTexts);
    std::set<std::string> afterCancel;
    bool cancelled = false;
    const auto cancel = [&] {
      if (cancelled) return;
      cancelled = true;
      conversion.Cancel();
      afterCancel = Names();
    };
    const Outcome outcome = conversion.Run(
        app_, [&](int32_t) { cancel(); },
        [&](const codepage::Fault&) {
          cancel();
          return true;
        });
    ASSERT_TRUE(cancelled) << "the run ended before it could be cancelled";
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(afterCancel, (std::set<std::string>{"текст.txt", "записи.txt"})) << "the output outlived Cancel";
    EXPECT_EQ(Read(target), "an earlier output");
  }
}

// A read that fails on the worker reaches the caller as the error that names the file.
TEST_F(WindowConversion, TheWorkersErrorReachesTheCaller) {
  const std::string source = "Z:\\proc\\self\\mem", target = Path("записи.txt");
  Conversion conversion({source, target, 26, records::Layout::kPadded, false}, window_messages::kFileTexts);
  std::string error = "<no error>";
  try {
    conversion.Run(app_, [](int32_t) {}, [](const codepage::Fault&) { return false; });
  } catch (const records::FileError& e) {
    error = e.what();
  }
  const std::string expected = "Ошибка чтения файла \"Z:\\proc\\self\\mem\": ";
  EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
  EXPECT_GT(error.size(), expected.size()) << "the system's reason follows";
  EXPECT_TRUE(Names().empty()) << "an output was left";
}

}  // namespace
