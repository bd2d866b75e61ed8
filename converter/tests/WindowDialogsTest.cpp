// The road through both dialogs and what it leaves on the disk: the proposed name, N as typed,
// cancelling, an output that exists, the bar, and every failure of a file, named for the user.
// Expected records come from hand-worked fixtures or from testsupport::ReferenceRecords.
#include "converter/tests/WindowFixture.h"

#include "converter/tests/SaveDialogWitness.h"
#include "tests/support/Reference.h"
#include "win32/Handles.h"
#include "win32/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

namespace window_test {
namespace {

using namespace uidriver;
using WindowDialogs = WindowFixture;

const wchar_t kLengthBelowOne[] = L"Число символов в строке должно быть не меньше 1";

// The tests' sample text (tests/support/Sample.txt).
std::string SampleText() { return ReadBytes(WindowsPath(QUORLANE_SAMPLE_TEXT)); }

TEST_F(WindowDialogs, ConvertsThroughBothDialogsWithTheProposedName) {
  const std::string text = testsupport::MixedText(300 * 1024);
  const fs::path source = texts_ / L"Мой текст.txt";
  WriteBytes(source, text);

  SetText(lengthBox_, L" 7");  // a leading blank is allowed
  HWND open = OpenDialog();
  AcceptFileDialog(open, source.wstring());
  HWND save = SaveDialog();
  EXPECT_EQ(FileNameBox(save), L"Мой текст_.txt");
  EXPECT_EQ(Status(), L" Открыт файл: Мой текст.txt");
  AcceptFileDialog(save);  // the proposal, which lands in the program's folder
  WaitConverted();
  EXPECT_EQ(Status(), L" Сохраняю файл: Мой текст_.txt");
  EXPECT_TRUE(ReadBytes(folder_ / L"Мой текст_.txt") == testsupport::ReferenceRecords(text, 7))
      << "the output is not the text's records";
  EXPECT_FALSE(fs::exists(texts_ / L"Мой текст_.txt"));

  // Again: the open dialog still holds the last choice; N in hexadecimal; an output named by hand.
  SetText(lengthBox_, L"$1A");
  open = OpenDialog();
  EXPECT_EQ(FileNameBox(open), L"Мой текст.txt");
  AcceptFileDialog(open);
  save = SaveDialog();
  const fs::path target = texts_ / L"записи для плейера.dat";
  AcceptFileDialog(save, target.wstring());
  WaitConverted();
  EXPECT_EQ(Status(), L" Сохраняю файл: записи для плейера.dat");
  EXPECT_TRUE(ReadBytes(target) == testsupport::ReferenceRecords(text, 26)) << "the output is not the text's records";
}

TEST_F(WindowDialogs, CancellingEitherDialogWritesNothing) {
  const fs::path source = texts_ / L"Мой текст.txt";
  WriteBytes(source, "ab\r\ncd\r\n");
  const auto before = Files();

  PressButton(OpenDialog(), IDCANCEL);
  WaitIdle();
  EXPECT_EQ(Status(), kHelpHint);

  AcceptFileDialog(OpenDialog(), source.wstring());
  PressButton(SaveDialog(), IDCANCEL);
  WaitIdle();
  EXPECT_EQ(Files(), before);
}

TEST_F(WindowDialogs, RefusedLengthIsReportedAfterTheSourceDialogAndTouchesNoFile) {
  const fs::path source = texts_ / L"Мой текст.txt";
  WriteBytes(source, "ab\r\ncd\r\n");
  WriteBytes(folder_ / L"Мой текст_.txt", "an earlier output that must stay");
  const auto before = Files();
  const std::pair<const wchar_t*, std::wstring> cases[] = {
      {L"26 ", L"\"26 \" is an invalid integer"},
      {L"", L"\"\" is an invalid integer"},
      {L"двадцать", L"\"двадцать\" is an invalid integer"},
      {L"2147483648", L"\"2147483648\" is an invalid integer"},
      {L"0", kLengthBelowOne},
      {L"-4", kLengthBelowOne},
  };
  for (const auto& [typed, message] : cases) {
    SCOPED_TRACE(win::Utf8(typed));
    SetText(lengthBox_, typed);
    HWND open = OpenDialog();
    EXPECT_FALSE(FindMessageBox(Pid())) << "N must not be read before a source is chosen";
    AcceptFileDialog(open, source.wstring());
    HWND box = WaitMessageBox(Pid());
    ASSERT_TRUE(box);
    EXPECT_EQ(MessageBoxText(box), message);
    EXPECT_EQ(Status(), kHelpHint) << "no status text is written before N is read";
    EXPECT_FALSE(FindTopWindow(Pid(), L"#32770", kSaveTitle));
    Answer(box, IDOK);
    WaitIdle();
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(WindowDialogs, MissingSourceIsNamedAndNoTargetIsMade) {
  const fs::path missing = texts_ / L"нет такого текста.txt";
  const RoadEnd end = Window().Convert({std::nullopt, missing.wstring()});
  EXPECT_EQ(end.message, L"Unable to open file \"" + missing.wstring() + L"\"") << end.stuck;
  EXPECT_FALSE(fs::exists(folder_ / L"нет такого текста_.txt"));
}

TEST_F(WindowDialogs, SourceChosenAsTargetCannotBeCreatedAndStaysUntouched) {
  const fs::path source = texts_ / L"Мой текст.txt";
  const std::string text = testsupport::MixedText(10000);
  WriteBytes(source, text);
  const RoadEnd end = Window().Convert({std::nullopt, source.wstring(), source.wstring()});
  EXPECT_TRUE(end.replaced) << "it exists: the save dialog asks whether to replace it";
  EXPECT_EQ(end.message, L"Unable to create file \"" + source.wstring() + L"\"") << end.stuck;
  EXPECT_TRUE(ReadBytes(source) == text);
}

TEST_F(WindowDialogs, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
  const fs::path source = texts_ / L"Мой текст.txt", target = folder_ / L"Мой текст_.txt";
  const std::string text = testsupport::MixedText(10000);
  WriteBytes(source, text);
  WriteBytes(target, "an earlier output");

  AcceptFileDialog(OpenDialog(), source.wstring());
  HWND save = SaveDialog();
  AcceptFileDialog(save);
  HWND question = WaitMessageBox(Pid());
  ASSERT_TRUE(question && GetDlgItem(question, IDNO));
  Answer(question, IDNO);
  ASSERT_TRUE(WaitUntil([&] { return FindTopWindow(Pid(), L"#32770", kSaveTitle) != nullptr; }));
  PressButton(save, IDCANCEL);
  WaitIdle();
  EXPECT_EQ(ReadBytes(target), "an earlier output");

  const RoadEnd end = Window().Convert({std::nullopt, source.wstring()});
  EXPECT_TRUE(end.replaced);
  EXPECT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
  EXPECT_TRUE(ReadBytes(target) == testsupport::ReferenceRecords(text, 26));
}

// The conversion starts at the save dialog's OK, while the dialog still takes the window's thread
// a while to close: by the time the dialog is destroyed, the output is there beside the target. A
// hook on the window's thread looks into the folder at that moment (a look from outside could only
// race the closing). The text's first character that 1251 lacks holds the worker at its question,
// which only the window can put once the dialog has gone: the output cannot be complete by then.
TEST_F(WindowDialogs, TheConversionHasStartedWhenTheSaveDialogIsDestroyed) {
  const fs::path source = texts_ / L"Длинный текст.txt", target = texts_ / L"записи.txt";
  std::string asking = "caf\xC3\xA9\r\n";
  while (asking.size() < (1 << 20)) asking += "\xD0\x96\xD0\xB8\xD0\xBB-\xD0\xB1\xD1\x8B\xD0\xBB \xD0\xBA\xD0\xBE\xD1\x82\r\n";
  WriteBytes(source, asking);

  using save_dialog_witness::Shared;
  win::Kernel mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared),
                                         save_dialog_witness::kMappingName));
  ASSERT_TRUE(mapping);
  auto* shared = static_cast<Shared*>(MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
  ASSERT_TRUE(shared);
  ZeroMemory(shared, sizeof(Shared));
  texts_.wstring().copy(shared->folder, std::size(shared->folder) - 1);
  const HMODULE witness = LoadLibraryW(WindowsPath(QUORLANE_SAVE_DIALOG_WITNESS).c_str());
  ASSERT_TRUE(witness);
  const auto hook = reinterpret_cast<HOOKPROC>(
      reinterpret_cast<void*>(GetProcAddress(witness, save_dialog_witness::kHookName)));
  ASSERT_TRUE(hook);
  HHOOK set = SetWindowsHookExW(WH_CALLWNDPROC, hook, witness, GetWindowThreadProcessId(main_, nullptr));
  ASSERT_TRUE(set);

  ConverterRoad road(std::nullopt, source.wstring(), target.wstring(), true);
  road.replace = true;
  const RoadEnd end = Window().Convert(road);
  UnhookWindowsHookEx(set);
  const LONG destroyed = shared->destroyed;
  const std::wstring entries = shared->entries;
  UnmapViewOfFile(shared);
  ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
  EXPECT_FALSE(end.replaceQuestion.empty());
  ASSERT_EQ(destroyed, 1) << "the hook did not see the save dialog destroyed";
  EXPECT_NE(entries.find(L"|~Quorlane-"), std::wstring::npos)
      << "no output beside the target when the save dialog was destroyed: " << win::Utf8(entries);
  EXPECT_EQ(entries.find(L"|записи.txt|"), std::wstring::npos) << "the target was there already";
  EXPECT_TRUE(fs::exists(target));
}

// The conversion starts at the save dialog's OK, before the dialog has closed; a file that it
// refuses there is reported once the dialog has gone, in the words of any other refusal, with the
// status naming the target, and nothing is made: a source that another program now writes, and a
// read-only target that the user agreed to replace.
TEST_F(WindowDialogs, AFileRefusedAtTheSaveDialogsOkIsReportedOnceTheDialogHasGone) {
  const fs::path source = texts_ / L"Мой текст.txt";
  WriteBytes(source, testsupport::MixedText(10000));
  const fs::path readOnly = texts_ / L"только для чтения.txt";
  WriteBytes(readOnly, "an earlier output");
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    const char* what;
    fs::path target;
    bool sourceHeld;
    std::wstring message;
  };
  const Case cases[] = {
      {"a source that another program writes", texts_ / L"записи.txt", true,
       L"Unable to open file \"" + source.wstring() + L"\""},
      {"a read-only target", readOnly, false, L"Unable to create file \"" + readOnly.wstring() + L"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = Files();
    Accept(OpenDialog(), source.wstring());
    HWND save = SaveDialog();
    ASSERT_TRUE(save);
    win::File writer;
    if (c.sourceHeld) {
      writer.Reset(CreateFileW(source.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(writer);
    }
    AcceptFileDialog(save, c.target.wstring());
    HWND box = WaitMessageBox(Pid());
    ASSERT_TRUE(box);
    if (GetDlgItem(box, IDYES)) {  // the target exists: replace it, says the user
      ASSERT_TRUE(fs::exists(c.target));
      Answer(box, IDYES);
      box = WaitMessageBox(Pid());
      ASSERT_TRUE(box);
    }
    EXPECT_FALSE(IsWindow(save)) << "the error was shown while the save dialog was up";
    EXPECT_EQ(MessageBoxText(box), c.message);
    EXPECT_EQ(Status(), kSaving + c.target.filename().wstring());
    EXPECT_FALSE(IsWindowVisible(progress_));
    Answer(box, IDOK);
    WaitIdle();
    EXPECT_EQ(Files(), before) << "a file was made or changed";
  }
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// No to the question whether to replace the target: the dialog stays and nothing has started,
// no output beside the target and the source not taken; cancelled then, the window is as before.
TEST_F(WindowDialogs, NoToReplacingTheTargetStartsNothing) {
  const fs::path source = texts_ / L"Мой текст.txt", target = texts_ / L"записи.txt";
  WriteBytes(source, testsupport::MixedText(300 * 1024));
  WriteBytes(target, "an earlier output");
  const auto before = Files();
  Accept(OpenDialog(), source.wstring());
  HWND save = SaveDialog();
  AcceptFileDialog(save, target.wstring());
  HWND question = WaitMessageBox(Pid());
  ASSERT_TRUE(question && GetDlgItem(question, IDNO));
  Answer(question, IDNO);
  ASSERT_TRUE(WaitUntil([&] { return FindTopWindow(Pid(), L"#32770", kSaveTitle) == save; }))
      << "the save dialog did not take the user back";
  Sync(save);
  EXPECT_EQ(Files(), before) << "an output was made although the answer was no";
  win::File writer(CreateFileW(source.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(writer) << "the source is open for a conversion although the answer was no";
  writer.Reset();
  EXPECT_FALSE(IsWindowVisible(progress_));
  PressButton(save, IDCANCEL);
  WaitIdle();
  EXPECT_EQ(Files(), before);
}

TEST_F(WindowDialogs, FailedReadsAndWritesAreReportedNamingTheFile) {
  const fs::path text = texts_ / L"Мой текст.txt";
  WriteBytes(text, testsupport::MixedText(100000));
  struct Case {
    std::wstring source, target, message;
  };
  // Linux's /proc/self/mem fails every read at its start, and /dev/full every write, with
  // "no space left": a failure must never pass for the end of the text.
  const Case cases[] = {
      {L"Z:\\proc\\self\\mem", (folder_ / L"записи.txt").wstring(), L"Ошибка чтения файла \"Z:\\proc\\self\\mem\": "},
      {text.wstring(), L"Z:\\dev\\full", L"Ошибка записи в файл \"Z:\\dev\\full\": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win::Utf8(c.message));
    const RoadEnd end = Window().Convert({std::nullopt, c.source, c.target});  // /dev/full may be taken as existing
    EXPECT_EQ(end.message.rfind(c.message, 0), 0u) << win::Utf8(end.message) << end.stuck;
    EXPECT_GT(end.message.size(), c.message.size()) << "the system's reason follows";
    EXPECT_TRUE(Window().Idle());
  }
}

// The sample text's three lines of 26, 68 and 16 Windows-1251 bytes, at N = 26: the first fills
// one player line, the second is padded from 68 to 78, the third from 16 to 26: 130 bytes.
TEST_F(WindowDialogs, TheSampleTextGivesItsHandWorkedRecords) {
  const std::string sample = SampleText();
  ASSERT_EQ(sample.size(), 116u) << "the sample text changed: work its records out again";
  const std::string expected = sample.substr(0, 26) + sample.substr(28, 68) + std::string(10, ' ') +
                               sample.substr(98, 16) + std::string(10, ' ');
  ASSERT_EQ(expected.size(), 130u);
  const fs::path source = texts_ / L"Test1.txt";
  WriteBytes(source, sample);
  const RoadEnd end = Window().Convert({std::nullopt, source.wstring()});
  EXPECT_TRUE(end.question.empty()) << "a Windows-1251 text was taken for UTF-8";
  ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
  EXPECT_TRUE(ReadBytes(folder_ / L"Test1_.txt") == expected);
}

// Max is the source's size; the bar moves at the multiples of size div 32 and keeps its last
// position once hidden: 64 bytes, step 2, last 64; 100 bytes, step 3, last 99.
TEST_F(WindowDialogs, TheBarRunsOverTheSourceSizeToItsLastStep) {
  struct Case {
    size_t size;
    int max, last;
  };
  const Case cases[] = {{64, 64, 64}, {100, 100, 99}};  // 100 second: the bar starts at 100 already
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const fs::path source = texts_ / L"Мой текст.txt";
    const std::string line(c.size - 2, 'x');  // one line of size - 2 bytes, padded to a multiple of 26
    WriteBytes(source, line + "\r\n");
    const fs::path target = texts_ / (L"записи " + std::to_wstring(c.size) + L".txt");
    const RoadEnd end = Window().Convert({std::nullopt, source.wstring(), target.wstring()});
    ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
    EXPECT_EQ(ProgressMax(progress_), c.max);
    EXPECT_EQ(ProgressPosition(progress_), c.last);
    EXPECT_TRUE(ReadBytes(target) == line + std::string((26 - line.size() % 26) % 26, ' '));
  }
}

// A backup or sync tool that reads the text does not stop the conversion; one that writes it does.
TEST_F(WindowDialogs, TheSourceMayBeReadByAnotherProgramButNotWritten) {
  const fs::path source = texts_ / L"Мой текст.txt";
  WriteBytes(source, "ab\r\ncdefg\r\n");
  {
    win::File reader(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader);
    const RoadEnd end = Window().Convert({L"4", source.wstring()});
    ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
    EXPECT_EQ(ReadBytes(folder_ / L"Мой текст_.txt"), "ab  cdefg   ");
  }
  fs::remove(folder_ / L"Мой текст_.txt");
  win::File writer(CreateFileW(source.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer);
  const RoadEnd end = Window().Convert({std::nullopt, source.wstring()});
  EXPECT_EQ(end.message, L"Unable to open file \"" + source.wstring() + L"\"") << end.stuck;
  EXPECT_FALSE(fs::exists(folder_ / L"Мой текст_.txt"));
}

}  // namespace
}  // namespace window_test
