// What the window keeps for the user from one start to the next (N and the wrap box, in
// HKEY_CURRENT_USER), and the files handed to the program on its command line, as Explorer hands
// them over for "Open with", "Send to" and a file dropped on the program or its desktop shortcut.
// The registry is read and written here with the system's own calls, not through the program's.
#include "converter/tests/WindowFixture.h"

#include "tests/support/Reference.h"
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
using WindowSettingsAndHandedFiles = WindowFixture;

// A value of the settings' key: its type and bytes, or nothing when it (or the key) is missing.
struct Stored {
  DWORD type;
  std::string bytes;
  bool operator==(const Stored& other) const { return type == other.type && bytes == other.bytes; }
};

std::optional<Stored> ReadStored(const wchar_t* name) {
  DWORD type = 0, size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, SettingsKey().c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  std::string bytes(size, '\0');
  if (RegGetValueW(HKEY_CURRENT_USER, SettingsKey().c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, bytes.data(),
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  bytes.resize(size);
  return Stored{type, bytes};
}

Stored Dword(DWORD value) { return {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)}; }

void Store(const wchar_t* name, const Stored& value) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey().c_str(), name, value.type, value.bytes.data(),
                            static_cast<DWORD>(value.bytes.size())),
            ERROR_SUCCESS);
}

bool MachineKeyExists(REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zembrook", 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST_F(WindowSettingsAndHandedFiles, NAndTheWrapBoxAreRememberedForTheNextStart) {
  DeleteMachineKey(L"SOFTWARE", L"Zembrook");
  const fs::path source = texts_ / L"Книга.txt";
  WriteBytes(source, "ab\r\ncdefg\r\n");
  EXPECT_EQ(Text(lengthBox_), L"26");
  EXPECT_FALSE(Window().WrapWords());

  // N typed is not yet N kept: only a conversion that starts keeps it. The wrap box is kept as
  // soon as it is clicked.
  SetText(lengthBox_, L"7");
  ASSERT_TRUE(Window().SetWrapWords(true));
  EXPECT_EQ(ReadStored(L"WrapWords"), Dword(1));
  EXPECT_EQ(ReadStored(L"RecordLength"), std::nullopt);

  // A conversion given up at the save dialog, and an N that the window refuses, keep no N.
  Accept(OpenDialog(), source.wstring());
  PressButton(SaveDialog(), IDCANCEL);
  WaitIdle();
  SetText(lengthBox_, L"0");
  Accept(OpenDialog(), source.wstring());
  EXPECT_EQ(CloseMessageBox(), L"Число символов в строке должно быть не меньше 1");
  EXPECT_EQ(ReadStored(L"RecordLength"), std::nullopt);

  // N as the box reads it ("$1C" is 28), kept as a number.
  const RoadEnd end = Window().Convert({L"$1C", source.wstring(), (texts_ / L"записи.txt").wstring()});
  ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
  EXPECT_EQ(ReadStored(L"RecordLength"), Dword(28));
  EXPECT_EQ(ReadStored(L"WrapWords"), Dword(1));

  SetText(lengthBox_, L"40");  // typed after the conversion: not kept
  Restart();
  EXPECT_EQ(Text(lengthBox_), L"28");
  EXPECT_TRUE(Window().WrapWords());

  ASSERT_TRUE(Window().SetWrapWords(false));
  EXPECT_EQ(ReadStored(L"WrapWords"), Dword(0));
  Restart();
  EXPECT_EQ(Text(lengthBox_), L"28");
  EXPECT_FALSE(Window().WrapWords());

  // The hyphenation box: greyed while the wrap box is clear, kept as soon as it is clicked, and
  // given back greyed or not as the wrap box comes back.
  EXPECT_FALSE(Window().HyphenateEnabled());
  EXPECT_FALSE(Window().SetHyphenate(true)) << "a greyed box takes no click";
  EXPECT_EQ(ReadStored(L"Hyphenate"), std::nullopt);
  ASSERT_TRUE(Window().SetWrapWords(true));
  EXPECT_TRUE(Window().HyphenateEnabled());
  ASSERT_TRUE(Window().SetHyphenate(true));
  EXPECT_EQ(ReadStored(L"Hyphenate"), Dword(1));
  Restart();
  EXPECT_TRUE(Window().WrapWords());
  EXPECT_TRUE(Window().Hyphenate());
  EXPECT_TRUE(Window().HyphenateEnabled());
  ASSERT_TRUE(Window().SetWrapWords(false));
  EXPECT_FALSE(Window().HyphenateEnabled());
  EXPECT_TRUE(Window().Hyphenate()) << "clearing the wrap box keeps the choice for when it comes back";
  Restart();
  EXPECT_TRUE(Window().Hyphenate());
  EXPECT_FALSE(Window().HyphenateEnabled());

  // The user's settings are the user's: the machine-wide record of the installation is not made.
  EXPECT_FALSE(MachineKeyExists(KEY_WOW64_32KEY));
  EXPECT_FALSE(MachineKeyExists(KEY_WOW64_64KEY));
}

// The joining box, off at the first start, kept for the user as soon as it is clicked, across a
// restart; with it on, a hard-wrapped text's paragraphs come out as one line each.
TEST_F(WindowSettingsAndHandedFiles, TheJoiningBoxIsRememberedAndJoins) {
  const std::string a1 = "Most books that libraries hand out as plain text are wrapped";
  const std::string a2 = "by hand at sixty to eighty columns, and every such line ends a";
  const std::string a3 = "row of the player early, so that each paragraph is chopped into";
  const std::string a4 = "pieces with half-empty rows between them.";
  const std::string wrapped = a1 + "\r\n" + a2 + "\r\n" + a3 + "\r\n" + a4 + "\r\n\r\n" + a1 + "\r\n" + a2 + "\r\n" + a3 +
                              "\r\n" + a4 + "\r\n";
  const std::string paragraph = a1 + " " + a2 + " " + a3 + " " + a4 + "\r\n";
  const fs::path source = texts_ / L"Книга.txt", target = texts_ / L"записи.txt";
  WriteBytes(source, wrapped);
  EXPECT_FALSE(Window().JoinLines());
  EXPECT_EQ(ReadStored(L"JoinLines"), std::nullopt);

  ASSERT_TRUE(Window().SetJoinLines(true));
  EXPECT_EQ(ReadStored(L"JoinLines"), Dword(1));
  EXPECT_EQ(ReadStored(L"WrapWords"), std::nullopt) << "the joining is kept apart from the wrap";
  RoadEnd end = Window().Convert({L"26", source.wstring(), target.wstring()});
  ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
  EXPECT_EQ(end.question, L"");
  EXPECT_TRUE(ReadBytes(target) == testsupport::ReferenceRecords(paragraph + paragraph, 26));

  Restart();
  EXPECT_TRUE(Window().JoinLines());
  EXPECT_FALSE(Window().WrapWords());
  ASSERT_TRUE(Window().SetJoinLines(false));
  EXPECT_EQ(ReadStored(L"JoinLines"), Dword(0));
  Restart();
  EXPECT_FALSE(Window().JoinLines());
  end = Window().Convert({L"26", source.wstring(), target.wstring()});
  ASSERT_TRUE(end.converted) << end.stuck << win::Utf8(end.message);
  EXPECT_TRUE(ReadBytes(target) == testsupport::ReferenceRecords(wrapped, 26)) << "joined with the box clear";
}

// Each stored value that the window cannot use gives that setting as at the first start (26, the
// box clear); the others are taken. The first case shows that the values are read at all.
TEST_F(WindowSettingsAndHandedFiles, UnusableStoredValuesGiveTheFirstStartSettings) {
  const std::wstring text40 = L"40";
  const Stored string40{REG_SZ, std::string(reinterpret_cast<const char*>(text40.c_str()), 6)};
  const unsigned long long wide40 = 40;
  const Stored qword40{REG_QWORD, std::string(reinterpret_cast<const char*>(&wide40), sizeof wide40)};
  const Stored binary40{REG_BINARY, Dword(40).bytes};
  const Stored bigEndian40{REG_DWORD_BIG_ENDIAN, std::string("\0\0\0\x28", 4)};
  struct Case {
    const char* name;
    std::optional<Stored> recordLength, wrapWords;
    const wchar_t* n;
    bool wrap;
  };
  const Case cases[] = {
      {"both usable", Dword(40), Dword(1), L"40", true},
      {"N 0", Dword(0), Dword(1), L"26", true},
      {"N beyond the box's range", Dword(0x80000000), Dword(1), L"26", true},
      {"N all ones", Dword(0xFFFFFFFF), Dword(1), L"26", true},
      {"N as a string", string40, Dword(1), L"26", true},
      {"N as 64 bits", qword40, Dword(1), L"26", true},
      {"N as four bytes of binary", binary40, Dword(1), L"26", true},
      {"N big-endian", bigEndian40, Dword(1), L"26", true},
      {"wrap 2", Dword(40), Dword(2), L"40", false},
      {"wrap as a string", Dword(40), Stored{REG_SZ, std::string("1\0\0\0", 4)}, L"40", false},
      {"nothing usable", string40, Dword(0xFFFFFFFF), L"26", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetSettings();
    if (c.recordLength) Store(L"RecordLength", *c.recordLength);
    if (c.wrapWords) Store(L"WrapWords", *c.wrapWords);
    Restart();
    EXPECT_EQ(Text(lengthBox_), c.n);
    EXPECT_EQ(Window().WrapWords(), c.wrap);
  }
}

// Explorer starts the program with the book's full path after its own: "Open with", "Send to",
// and a book dropped on the program. Dropped on the desktop shortcut, whose target is the program
// with "/H", the book's path follows the "/H". Each takes the road of a dropped file once the
// window is up: the status names it, the save dialog proposes its name in the program's folder.
TEST_F(WindowSettingsAndHandedFiles, AFileGivenAsAnArgumentIsConverted) {
  const fs::path book = texts_ / L"Моя книга.txt";
  WriteBytes(book, "ab\r\ncdefg\r\n");
  struct Case {
    const char* name;
    std::wstring arguments;
  };
  const Case cases[] = {
      {"opened with the program", QuoteArgument(book.wstring())},
      {"dropped on the desktop shortcut", L"/H " + QuoteArgument(book.wstring())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path output = folder_ / L"Моя книга_.txt";
    fs::remove(output);
    Restart(c.arguments);
    HWND save = SaveDialog();
    ASSERT_TRUE(save);
    EXPECT_EQ(FileNameBox(save), L"Моя книга_.txt");
    EXPECT_EQ(Status(), std::wstring(kOpened) + L"Моя книга.txt");
    Accept(save);
    WaitConverted();
    EXPECT_EQ(Status(), std::wstring(kSaving) + L"Моя книга_.txt");
    EXPECT_EQ(ReadBytes(output), testsupport::ReferenceRecords("ab\r\ncdefg\r\n", 26));
    Settle();
  }
}

// Several books sent at once go one after another, in their order, with the program's switches
// passed over; a name relative to the folder the program was started in names a book there, and
// a UTF-8 text brings its question as a dropped one does.
TEST_F(WindowSettingsAndHandedFiles, SeveralHandedFilesGoOneAfterAnother) {
  const fs::path first = texts_ / L"первый.txt", second = texts_ / L"второй.txt";
  WriteBytes(first, "ab\r\n");
  WriteBytes(second, "\xD0\x9C\xD0\xB8\xD1\x80\r\n");  // "Мир" in UTF-8
  Restart(L"/H " + QuoteArgument(first.wstring()) + L" /x " + QuoteArgument(second.filename().wstring()), texts_);

  HWND save = SaveDialog();
  ASSERT_TRUE(save);
  EXPECT_EQ(FileNameBox(save), L"первый_.txt");
  Accept(save);
  HWND question = WaitMessageBox(Pid());
  ASSERT_TRUE(question) << "no question for the UTF-8 book";
  EXPECT_EQ(MessageBoxText(question), Utf8Question(L"второй.txt"));
  Answer(question, IDYES);
  save = SaveDialog();
  ASSERT_TRUE(save);
  EXPECT_EQ(FileNameBox(save), L"второй_.txt");
  Accept(save);
  WaitConverted();
  Settle();
  // N = 26; Windows-1251: М и р = CC E8 F0.
  EXPECT_EQ(ReadBytes(folder_ / L"первый_.txt"), "ab" + std::string(24, ' '));
  EXPECT_EQ(ReadBytes(folder_ / L"второй_.txt"), "\xCC\xE8\xF0" + std::string(23, ' '));
  EXPECT_EQ(Names(folder_), (std::set<std::wstring>{L"Quorlane.exe", L"первый_.txt", L"второй_.txt"}));
}

// The shortcut's own start, and a start with switches only: the window waits for the user.
TEST_F(WindowSettingsAndHandedFiles, SwitchesAloneHandNothingOver) {
  for (const wchar_t* arguments : {L"/H", L"/H /S"}) {
    SCOPED_TRACE(win::Utf8(arguments));
    Restart(arguments);
    EXPECT_TRUE(WaitUntil([&] { return Status() == kHelpHint; })) << win::Utf8(Status());
    Settle();
    EXPECT_TRUE(Window().Idle());
  }
}

}  // namespace
}  // namespace window_test
