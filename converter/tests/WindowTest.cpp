// Quorlane.exe driven from outside, as a user would: its window, both dialogs, the files it
// writes and the errors it shows. The program runs from a folder whose name has Cyrillic letters
// and spaces, and so do the texts.
#include "Driver.h"
#include "Handles.h"
#include "Records.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace uidriver;

std::wstring quorlaneExe;  // from the command line

const wchar_t kCaption[] = L"    Тексты для плейера";
const wchar_t kOpenTitle[] = L"Выберите текстовый файл для преобразования";
const wchar_t kSaveTitle[] = L"Задайте имя для преобразованного файла ";
const wchar_t kHint[] = L" Справка - файл QuorHLP.htm";
const wchar_t kSaving[] = L" Сохраняю файл: ";
const wchar_t kLengthBelowOne[] = L"Число символов в строке должно быть не меньше 1";
const wchar_t kOpened[] = L" Открыт файл: ";
const wchar_t kBoxCaption[] = L"Тексты для плейера";
constexpr int kYes = 6, kNo = 7;
std::string sampleText;  // the sample text that the installer puts beside the program

std::wstring Utf8Question(const std::wstring& name) {
  return L"Текст «" + name + L"» записан в кодировке UTF-8, а плейер читает тексты в кодировке Windows-1251.\r\n"
         L"Перекодировать текст перед преобразованием?";
}

using uidriver::ReadBytes;
using uidriver::WriteBytes;

// Lines of every kind that matters: Windows-1251 Cyrillic bytes, lines shorter than, equal to
// and longer than N, empty lines, lone CRs and LFs, and a last line without its CR LF.
std::string SampleText(size_t size) {
  std::mt19937 random(2024);
  std::string block;
  while (block.size() < std::min<size_t>(size, 1 << 20)) {
    size_t length = random() % 90;
    for (size_t i = 0; i < length; ++i) {
      unsigned pick = random() % 100;
      block.push_back(pick < 45   ? static_cast<char>(0xC0 + random() % 64)
                      : pick < 90 ? static_cast<char>('a' + random() % 26)
                      : pick < 97 ? ' '
                      : pick < 99 ? '\r'
                                  : '\n');
    }
    block += "\r\n";
  }
  std::string text;
  while (text.size() + block.size() <= size) text += block;
  text += block.substr(0, size - text.size());
  return text;
}

class Quorlane : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(quorlaneExe.empty()) << "the path of Quorlane.exe is the last argument";
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = fs::temp_directory_path() / (L"Квор лейн " + win::Wide(test));
    texts_ = folder_ / L"Мои тексты";
    fs::remove_all(folder_);
    fs::create_directories(texts_);
    fs::copy_file(quorlaneExe, folder_ / L"Quorlane.exe");
    // Started from elsewhere: the dialogs must open in the program's folder all the same.
    program_ = std::make_unique<Program>((folder_ / L"Quorlane.exe").wstring(), fs::temp_directory_path().wstring());
    main_ = WaitTopWindow(program_->Id(), L"TfrmMain1", kCaption);
    ASSERT_TRUE(main_) << "the window did not appear";
    label_ = FindChild(main_, L"Static");
    edlen_ = FindChild(main_, L"Edit");
    btnPreobraz_ = FindChild(main_, L"Button", L"Выбрать файл и преобразовать ");
    btnExit_ = FindChild(main_, L"Button", L"Выход");
    pb_ = FindChild(main_, L"msctls_progress32");
    sb_ = FindChild(main_, L"msctls_statusbar32");
    ASSERT_TRUE(label_ && edlen_ && btnPreobraz_ && btnExit_ && pb_ && sb_);
    ASSERT_TRUE(WaitUntil([&] { return Status() == kHint; })) << win::Utf8(Status());
  }

  void TearDown() override {
    program_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  DWORD Pid() const { return program_->Id(); }
  std::wstring Status() { return StatusText(sb_); }

  HWND OpenDialog() {
    Click(btnPreobraz_);
    HWND dialog = WaitFileDialog(Pid(), kOpenTitle);
    EXPECT_TRUE(dialog) << "no open dialog";
    return dialog;
  }
  HWND SaveDialog() {
    HWND dialog = WaitFileDialog(Pid(), kSaveTitle);
    EXPECT_TRUE(dialog) << "no save dialog";
    return dialog;
  }
  bool NoDialog() { return !FindTopWindow(Pid(), L"#32770"); }
  bool Idle() {
    Sync(main_);
    return NoDialog() && IsWindowVisible(btnPreobraz_) && !IsWindowVisible(pb_);
  }
  // The status shows the saving text once the save dialog has closed; the button comes back when
  // the conversion is over.
  void WaitConverted() {
    ASSERT_TRUE(WaitUntil([&] { return Status().rfind(kSaving, 0) == 0 && Idle(); }, 60000))
        << "status: " << win::Utf8(Status());
  }
  // Presses a button of a message box and waits until the box has gone.
  void Answer(HWND box, int button) {
    PressButton(box, button);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
  }
  // The text of the message box that comes up next, which is then closed with OK.
  std::wstring CloseMessageBox() {
    HWND box = WaitMessageBox(Pid());
    if (!box) return L"<no message box>";
    std::wstring text = MessageBoxText(box);
    Answer(box, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return Idle(); }));
    return text;
  }

  // Every file of both folders with its content, the program aside.
  std::map<std::wstring, std::string> Files() const {
    std::map<std::wstring, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder_))
      if (entry.is_regular_file() && entry.path().filename() != L"Quorlane.exe")
        files[entry.path().wstring()] = ReadBytes(entry.path());
    return files;
  }

  // Every message posted before this call has been handled once it returns: a marker selection
  // is posted to the N box behind them and awaited.
  void Drain() {
    SendMessageTimeoutW(edlen_, EM_SETSEL, 0, 0, SMTO_NORMAL, 60000, nullptr);
    PostMessageW(edlen_, EM_SETSEL, 0, -1);
    ASSERT_TRUE(WaitUntil([&] {
      DWORD start = 0, end = 0;
      SendMessageW(edlen_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      return end > 0;
    }, 60000));
  }
  // Accepts a file dialog and waits until it has gone, so that the next one found is a new one.
  void Accept(HWND dialog, const std::wstring& path = L"") {
    ASSERT_TRUE(dialog);
    AcceptFileDialog(dialog, path);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
  }
  // The names of the files in a folder.
  static std::set<std::wstring> Names(const fs::path& folder) {
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) names.insert(entry.path().filename().wstring());
    return names;
  }

  fs::path folder_;  // the program's own folder
  fs::path texts_;   // where the user keeps texts
  std::unique_ptr<Program> program_;
  HWND main_ = nullptr, label_ = nullptr, edlen_ = nullptr, btnPreobraz_ = nullptr, btnExit_ = nullptr,
       pb_ = nullptr, sb_ = nullptr;
};

TEST_F(Quorlane, ConvertsThroughBothDialogsWithTheProposedName) {
  const std::string text = SampleText(300 * 1024);
  const fs::path source = texts_ / L"Мой текст.txt";
  WriteBytes(source, text);

  SetText(edlen_, L" 7");  // a leading blank is allowed
  HWND open = OpenDialog();
  AcceptFileDialog(open, source.wstring());
  HWND save = SaveDialog();
  EXPECT_EQ(FileNameBox(save), L"Мой текст_.txt");
  EXPECT_EQ(Status(), L" Открыт файл: Мой текст.txt");
  AcceptFileDialog(save);  // the proposal, which lands in the program's folder
  WaitConverted();
  EXPECT_EQ(Status(), L" Сохраняю файл: Мой текст_.txt");
  EXPECT_TRUE(ReadBytes(folder_ / L"Мой текст_.txt") == records::ConvertText(text, 7)) << "output differs from the engine's";
  EXPECT_FALSE(fs::exists(texts_ / L"Мой текст_.txt"));

  // Again: the open dialog still holds the last choice; N in hexadecimal; an output named by hand.
  SetText(edlen_, L"$1A");
  open = OpenDialog();
  EXPECT_EQ(FileNameBox(open), L"Мой текст.txt");
  AcceptFileDialog(open);
  save = SaveDialog();
  const fs::path target = texts_ / L"записи для плейера.dat";
  AcceptFileDialog(save, target.wstring());
  WaitConverted();
  EXPECT_EQ(Status(), L" Сохраняю файл: записи для плейера.dat");
  EXPECT_TRUE(ReadBytes(target) == records::ConvertText(text, 26)) << "output differs from the engine's";
}

TEST_F(Quorlane, CancellingEitherDialogWritesNothing) {
  const fs::path source = texts_ / L"Мой текст.txt";
  WriteBytes(source, "ab\r\ncd\r\n");
  const auto before = Files();

  PressButton(OpenDialog(), IDCANCEL);
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
  EXPECT_EQ(Status(), kHint);

  AcceptFileDialog(OpenDialog(), source.wstring());
  PressButton(SaveDialog(), IDCANCEL);
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
  EXPECT_EQ(Files(), before);
}

TEST_F(Quorlane, RefusedLengthIsReportedAfterTheSourceDialogAndTouchesNoFile) {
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
    SetText(edlen_, typed);
    HWND open = OpenDialog();
    EXPECT_FALSE(FindMessageBox(Pid())) << "N must not be read before a source is chosen";
    AcceptFileDialog(open, source.wstring());
    HWND box = WaitMessageBox(Pid());
    ASSERT_TRUE(box);
    EXPECT_EQ(MessageBoxText(box), message);
    EXPECT_EQ(Status(), kHint) << "no status text is written before N is read";
    EXPECT_FALSE(FindTopWindow(Pid(), L"#32770", kSaveTitle));
    Answer(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(Quorlane, MissingSourceIsNamedAndNoTargetIsMade) {
  const fs::path missing = texts_ / L"нет такого текста.txt";
  AcceptFileDialog(OpenDialog(), missing.wstring());
  AcceptFileDialog(SaveDialog());
  EXPECT_EQ(CloseMessageBox(), L"Unable to open file \"" + missing.wstring() + L"\"");
  EXPECT_FALSE(fs::exists(folder_ / L"нет такого текста_.txt"));
}

TEST_F(Quorlane, SourceChosenAsTargetCannotBeCreatedAndStaysUntouched) {
  const fs::path source = texts_ / L"Мой текст.txt";
  const std::string text = SampleText(10000);
  WriteBytes(source, text);
  AcceptFileDialog(OpenDialog(), source.wstring());
  AcceptFileDialog(SaveDialog(), source.wstring());
  HWND question = WaitMessageBox(Pid());  // it exists: replace it?
  ASSERT_TRUE(question && GetDlgItem(question, kYes));
  Answer(question, kYes);
  EXPECT_EQ(CloseMessageBox(), L"Unable to create file \"" + source.wstring() + L"\"");
  EXPECT_TRUE(ReadBytes(source) == text);
}

TEST_F(Quorlane, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
  const fs::path source = texts_ / L"Мой текст.txt", target = folder_ / L"Мой текст_.txt";
  const std::string text = SampleText(10000);
  WriteBytes(source, text);
  WriteBytes(target, "an earlier output");

  AcceptFileDialog(OpenDialog(), source.wstring());
  HWND save = SaveDialog();
  AcceptFileDialog(save);
  HWND question = WaitMessageBox(Pid());
  ASSERT_TRUE(question && GetDlgItem(question, kNo));
  Answer(question, kNo);
  ASSERT_TRUE(WaitUntil([&] { return FindTopWindow(Pid(), L"#32770", kSaveTitle) != nullptr; }));
  PressButton(save, IDCANCEL);
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
  EXPECT_EQ(ReadBytes(target), "an earlier output");

  AcceptFileDialog(OpenDialog(), source.wstring());
  AcceptFileDialog(SaveDialog());
  question = WaitMessageBox(Pid());
  ASSERT_TRUE(question && GetDlgItem(question, kYes));
  Answer(question, kYes);
  WaitConverted();
  EXPECT_TRUE(ReadBytes(target) == records::ConvertText(text, 26));
}

TEST_F(Quorlane, FailedReadsAndWritesAreReportedNamingTheFile) {
  const fs::path text = texts_ / L"Мой текст.txt";
  WriteBytes(text, SampleText(100000));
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
    AcceptFileDialog(OpenDialog(), c.source);
    AcceptFileDialog(SaveDialog(), c.target);
    HWND box = WaitMessageBox(Pid());
    if (box && GetDlgItem(box, kYes)) Answer(box, kYes);  // should the target be taken as existing
    std::wstring shown = CloseMessageBox();
    EXPECT_EQ(shown.rfind(c.message, 0), 0u) << win::Utf8(shown);
    EXPECT_GT(shown.size(), c.message.size()) << "the system's reason follows";
  }
}

TEST_F(Quorlane, ExitDuringALongConversionEndsTheProgramAfterTheOutputIsComplete) {
  const fs::path source = texts_ / L"Длинный текст.txt";
  const std::string text = SampleText(64 << 20);
  WriteBytes(source, text);
  AcceptFileDialog(OpenDialog(), source.wstring());
  AcceptFileDialog(SaveDialog());
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(pb_) != FALSE; }, 30000)) << "the bar never showed";
  Click(btnExit_);
  EXPECT_TRUE(IsWindowVisible(pb_)) << "the conversion was over before Exit was pressed";
  ASSERT_TRUE(program_->WaitExit(120000)) << "the program did not end";
  EXPECT_EQ(program_->ExitCode(), 0u);
  EXPECT_TRUE(ReadBytes(folder_ / L"Длинный текст_.txt") == records::ConvertText(text, 26)) << "the output is not complete";
}

TEST_F(Quorlane, ComingBackToTheWindowRestoresTheHelpHint) {
  const fs::path source = texts_ / L"Мой текст.txt";
  WriteBytes(source, "ab\r\ncd\r\n");
  AcceptFileDialog(OpenDialog(), source.wstring());
  AcceptFileDialog(SaveDialog());
  WaitConverted();
  ASSERT_EQ(Status(), L" Сохраняю файл: Мой текст_.txt");

  HWND other = CreateWindowExW(0, L"STATIC", L"другое окно", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(other);
  SetForegroundWindow(other);
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == other; }));
  EXPECT_EQ(Status(), L" Сохраняю файл: Мой текст_.txt") << "leaving the window changes nothing";
  SetForegroundWindow(main_);
  EXPECT_TRUE(WaitUntil([&] { return Status() == kHint; })) << win::Utf8(Status());
  DestroyWindow(other);
}

TEST_F(Quorlane, WindowIsLaidOutAsDesigned) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  auto scaled = [&](int pixels) { return static_cast<LONG>(MulDiv(pixels, dpi, 96)); };

  EXPECT_EQ(Text(main_), kCaption);
  RECT window, client;
  GetWindowRect(main_, &window);
  GetClientRect(main_, &client);
  EXPECT_EQ(window.left, 582);
  EXPECT_EQ(window.top, 187);
  EXPECT_EQ(client.right, scaled(384));
  EXPECT_EQ(client.bottom, scaled(98));

  struct Place {
    HWND control;
    const char* name;
    int left, top, width, height;
    const wchar_t* text;
    bool visible;
  };
  const Place places[] = {
      {label_, "Label1", 8, 8, 306, 20, L"Сколько символов в строке плейера  - > ", true},
      {edlen_, "edlen", 304, 5, 73, 26, L"26", true},
      {btnPreobraz_, "btnPreobraz", 8, 40, 257, 25, L"Выбрать файл и преобразовать ", true},
      {btnExit_, "btnExit", 272, 40, 105, 25, L"Выход", true},
      {pb_, "PB1", 8, 40, 257, 25, L"", false},
      {sb_, "SB1", 0, 72, 384, 26, nullptr, true},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    RECT r = RectInParent(p.control);
    EXPECT_EQ(r.left, scaled(p.left));
    EXPECT_EQ(r.top, scaled(p.top));
    EXPECT_EQ(r.right - r.left, scaled(p.width));
    EXPECT_EQ(r.bottom - r.top, scaled(p.height));
    if (p.text) {
      EXPECT_EQ(Text(p.control), p.text);
    }
    EXPECT_EQ(IsWindowVisible(p.control) != FALSE, p.visible);
  }

  // The tab order, and the focus in the N box.
  std::vector<HWND> tabStops;
  for (HWND child = GetWindow(main_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) tabStops.push_back(child);
  EXPECT_EQ(tabStops, (std::vector<HWND>{edlen_, btnPreobraz_, btnExit_}));
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &gui));
  EXPECT_EQ(gui.hwndFocus, edlen_);

  // Neither Enter nor Esc does anything of its own: no dialog opens and the window stays.
  for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
    PostMessageW(edlen_, WM_KEYDOWN, key, 1);
    PostMessageW(edlen_, WM_KEYUP, key, 0xC0000001);
  }
  Drain();
  EXPECT_TRUE(NoDialog());
  EXPECT_EQ(program_->ExitCode(), static_cast<DWORD>(STILL_ACTIVE));
}

// The sample text's three lines of 26, 68 and 16 Windows-1251 bytes, at N = 26: the first fills
// one player line, the second is padded from 68 to 78, the third from 16 to 26: 130 bytes.
TEST_F(Quorlane, TheSampleTextGivesItsHandWorkedRecords) {
  ASSERT_EQ(sampleText.size(), 116u) << "the sample text changed: work its records out again";
  const std::string expected = sampleText.substr(0, 26) + sampleText.substr(28, 68) + std::string(10, ' ') +
                               sampleText.substr(98, 16) + std::string(10, ' ');
  ASSERT_EQ(expected.size(), 130u);
  const fs::path source = texts_ / L"Test1.txt";
  WriteBytes(source, sampleText);
  Accept(OpenDialog(), source.wstring());
  HWND save = SaveDialog();
  EXPECT_FALSE(FindMessageBox(Pid())) << "a Windows-1251 text was taken for UTF-8";
  Accept(save);
  WaitConverted();
  EXPECT_TRUE(ReadBytes(folder_ / L"Test1_.txt") == expected);
}

// Max is the source's size; the bar moves at the multiples of size div 32 and keeps its last
// position once hidden: 64 bytes, step 2, last 64; 100 bytes, step 3, last 99.
TEST_F(Quorlane, TheBarRunsOverTheSourceSizeToItsLastStep) {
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
    Accept(OpenDialog(), source.wstring());
    HWND save = SaveDialog();
    const fs::path target = texts_ / (L"записи " + std::to_wstring(c.size) + L".txt");
    Accept(save, target.wstring());
    WaitConverted();
    EXPECT_EQ(ProgressMax(pb_), c.max);
    EXPECT_EQ(ProgressPosition(pb_), c.last);
    EXPECT_TRUE(ReadBytes(target) == line + std::string((26 - line.size() % 26) % 26, ' '));
  }
}

// Each source with its records at N = 4, worked out by hand. Windows-1251: П р и в е т = CF F0 E8
// E2 E5 F2, м и р = EC E8 F0, Ё = A8, ж = E6.
TEST_F(Quorlane, Utf8SourcesAreRecodedOnlyWhenTheUserAgrees) {
  const std::string privet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2", mir1251 = "\xEC\xE8\xF0";
  const std::string privet8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", mir8 = "\xD0\xBC\xD0\xB8\xD1\x80";
  std::string zhzh, zhzhRecords;  // 20000 lines "Жж" in UTF-8, 122880 bytes: beyond 100 KiB
  for (int i = 0; i < 20000; ++i) {
    zhzh += "\xD0\x96\xD0\xB6\r\n";
    zhzhRecords += "\xD0\x96\xD0\xB6";  // 4 bytes: a whole record as they are
  }
  struct Case {
    const char* name;
    std::string text;
    bool asks;
    std::string yes, no;     // the records after either answer
    std::wstring yesError;   // or the message after Yes
    bool fresh = false;      // the output does not exist before
  };
  const Case cases[] = {
      {"Windows-1251 Cyrillic", privet1251 + "\r\n" + mir1251 + "\r\n", false, "", privet1251 + "  " + mir1251 + " ", L""},
      {"ASCII", "ab\r\ncdefg\r\n", false, "", "ab  cdefg   ", L""},
      {"UTF-8", privet8 + "\r\n" + mir8 + "\r\n", true, privet1251 + "  " + mir1251 + " ", privet8 + mir8 + "  ", L""},
      {"UTF-8 with the mark", "\xEF\xBB\xBF" "ab\r\n\xD0\x81\xD0\xB6\r\n", true, "ab  \xA8\xE6  ",
       "\xEF\xBB\xBF" "ab   \xD0\x81\xD0\xB6", L""},
      {"UTF-8 with a character outside 1251", "ab\r\n\xD0\xAF \xE6\xBC\xA2\r\n", true, "",
       "ab  \xD0\xAF \xE6\xBC\xA2  ", L"В строке 2 есть символ U+6F22, которого нет в кодировке Windows-1251", false},
      {"UTF-8 made invalid after 100 KiB", zhzh + "\xFF\r\n", true, "", zhzhRecords + "\xFF   ",
       L"В строке 20001 есть байты, которых не бывает в тексте UTF-8: FF", true},
  };
  SetText(edlen_, L"4");
  const fs::path source = texts_ / L"Книга.txt";
  for (const Case& c : cases) {
    for (int answer : {kYes, kNo}) {
      if (!c.asks && answer == kNo) continue;  // no question: one run says it all
      SCOPED_TRACE(std::string(c.name) + (c.asks ? answer == kYes ? ", yes" : ", no" : ""));
      const fs::path target = texts_ / (c.fresh ? L"новая книга.txt" : L"Книга для плейера.txt");
      WriteBytes(source, c.text);
      if (!c.fresh) WriteBytes(target, "an earlier output");
      const std::set<std::wstring> before = Names(texts_);
      Accept(OpenDialog(), source.wstring());
      if (c.asks) {
        HWND box = WaitMessageBox(Pid());
        ASSERT_TRUE(box) << "no question";
        EXPECT_EQ(MessageBoxText(box), Utf8Question(L"Книга.txt"));
        EXPECT_EQ(Text(box), kBoxCaption);
        EXPECT_EQ(Status(), std::wstring(kOpened) + L"Книга.txt");
        Answer(box, answer);
      }
      HWND save = SaveDialog();
      ASSERT_TRUE(save);
      EXPECT_FALSE(FindMessageBox(Pid())) << "a question came that should not";
      AcceptFileDialog(save, target.wstring());
      if (!c.fresh) {
        HWND replace = WaitMessageBox(Pid());
        ASSERT_TRUE(replace && GetDlgItem(replace, kYes));
        Answer(replace, kYes);
      }
      if (answer == kYes && !c.yesError.empty()) {
        EXPECT_EQ(CloseMessageBox(), c.yesError);
        if (c.fresh) {
          EXPECT_FALSE(fs::exists(target));
        } else {
          EXPECT_EQ(ReadBytes(target), "an earlier output");
        }
      } else {
        WaitConverted();
        EXPECT_TRUE(ReadBytes(target) == (answer == kYes && c.asks ? c.yes : c.no)) << ReadBytes(target).size();
      }
      std::set<std::wstring> after = Names(texts_);
      if (c.fresh) after.erase(target.filename().wstring());
      EXPECT_EQ(after, before) << "a file was left beside the output";
      fs::remove(target);
    }
  }
}

TEST_F(Quorlane, DroppedFilesTakeTheRoadOfTheOpenDialogOneAfterAnother) {
  SetText(edlen_, L"4");
  const fs::path first = texts_ / L"первый.txt", second = texts_ / L"второй.txt", third = texts_ / L"третий.txt",
                 folder = texts_ / L"папка.txt";
  WriteBytes(first, "ab\r\ncdefg\r\n");
  WriteBytes(second, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n");  // "Привет" in UTF-8
  WriteBytes(third, "xyz\r\n");
  fs::create_directory(folder);
  DropFiles(main_, {first.wstring(), folder.wstring(), second.wstring(), third.wstring()});

  HWND save = SaveDialog();
  ASSERT_TRUE(save);
  EXPECT_EQ(FileNameBox(save), L"первый_.txt");
  EXPECT_EQ(Status(), std::wstring(kOpened) + L"первый.txt");
  Accept(save);  // into the program's folder, as from the open dialog
  HWND question = WaitMessageBox(Pid());  // the folder is passed over
  ASSERT_TRUE(question);
  EXPECT_EQ(MessageBoxText(question), Utf8Question(L"второй.txt"));
  Answer(question, kYes);
  save = SaveDialog();
  ASSERT_TRUE(save);
  EXPECT_EQ(FileNameBox(save), L"второй_.txt");
  Accept(save);
  save = SaveDialog();
  ASSERT_TRUE(save);
  EXPECT_EQ(FileNameBox(save), L"третий_.txt");
  PressButton(save, IDCANCEL);  // skips this one
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
  Drain();
  EXPECT_TRUE(NoDialog());
  EXPECT_EQ(ReadBytes(folder_ / L"первый_.txt"), "ab  cdefg   ");
  EXPECT_EQ(ReadBytes(folder_ / L"второй_.txt"), "\xCF\xF0\xE8\xE2\xE5\xF2  ");
  EXPECT_FALSE(fs::exists(folder_ / L"третий_.txt"));
  EXPECT_FALSE(fs::exists(folder_ / L"папка_.txt"));

  // The road of the button is the same road afterwards.
  Accept(OpenDialog(), first.wstring());
  EXPECT_EQ(FileNameBox(SaveDialog()), L"первый_.txt");
}

TEST_F(Quorlane, ADropDuringAConversionIsIgnored) {
  const fs::path source = texts_ / L"Длинный текст.txt", dropped = texts_ / L"брошенный.txt";
  WriteBytes(source, SampleText(64 << 20));
  WriteBytes(dropped, "ab\r\n");
  Accept(OpenDialog(), source.wstring());
  Accept(SaveDialog());
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(pb_) != FALSE; }, 30000)) << "the bar never showed";
  DropFiles(main_, {dropped.wstring()});
  Drain();  // the drop has been handled, and the conversion was still running then:
  ASSERT_TRUE(IsWindowVisible(pb_)) << "the conversion ended before the drop arrived: make the text longer";
  WaitConverted();
  Drain();
  EXPECT_TRUE(NoDialog()) << "the drop was taken up after the conversion";
  EXPECT_FALSE(fs::exists(folder_ / L"брошенный_.txt"));
}

// A backup or sync tool that reads the text does not stop the conversion; one that writes it does.
TEST_F(Quorlane, TheSourceMayBeReadByAnotherProgramButNotWritten) {
  SetText(edlen_, L"4");
  const fs::path source = texts_ / L"Мой текст.txt";
  WriteBytes(source, "ab\r\ncdefg\r\n");
  {
    win::File reader(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader);
    Accept(OpenDialog(), source.wstring());
    Accept(SaveDialog());
    WaitConverted();
    EXPECT_EQ(ReadBytes(folder_ / L"Мой текст_.txt"), "ab  cdefg   ");
  }
  fs::remove(folder_ / L"Мой текст_.txt");
  win::File writer(CreateFileW(source.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer);
  Accept(OpenDialog(), source.wstring());
  Accept(SaveDialog());
  EXPECT_EQ(CloseMessageBox(), L"Unable to open file \"" + source.wstring() + L"\"");
  EXPECT_FALSE(fs::exists(folder_ / L"Мой текст_.txt"));
}

// Makes a command the program that opens .htm pages, for as long as it lives.
class PageOpener {
 public:
  explicit PageOpener(const std::wstring& command) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L".htm", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      wchar_t kind[256] = {};
      DWORD size = sizeof kind - sizeof(wchar_t);
      if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(kind), &size) == ERROR_SUCCESS)
        previous_ = kind;
      RegCloseKey(key);
    }
    Set(L".htm", kTestKind);
    Set(std::wstring(kTestKind) + L"\\shell\\open\\command", command);
  }
  ~PageOpener() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kTestKind);
    if (previous_.empty())
      RegDeleteTreeW(HKEY_CLASSES_ROOT, L".htm");
    else
      Set(L".htm", previous_);
  }

 private:
  static constexpr const wchar_t* kTestKind = L"QuorlaneTestPage";
  static void Set(const std::wstring& key, const std::wstring& value) {
    EXPECT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  std::wstring previous_;
};

// F1 opens the help page beside the program with the program that opens .htm pages; here that
// program is a command that notes what it was given.
TEST_F(Quorlane, F1OpensTheHelpPageOrNamesTheMissingOne) {
  const fs::path page = folder_ / L"QuorHLP.htm";
  PressKey(main_, VK_F1);
  EXPECT_EQ(CloseMessageBox(), L"Нет файла справки \"" + page.wstring() + L"\"");

  WriteBytes(page, "<html><body>help</body></html>");
  const fs::path noted = folder_ / L"открыто.txt";
  const std::wstring command = L"C:\\windows\\system32\\cmd.exe /c echo %1> \"" + noted.wstring() + L"\"";
  PageOpener opener(command);
  PressKey(main_, VK_F1);
  EXPECT_TRUE(WaitUntil([&] { return ReadBytes(noted).find("QuorHLP.htm") != std::string::npos; }, 30000))
      << ReadBytes(noted);
  HWND box = FindMessageBox(Pid());
  EXPECT_FALSE(box) << win::Utf8(MessageBoxText(box));
}

// The designed position 582, 187 holds while the window fits the work area of a 1024 x 768
// screen; at 144 DPI it moves left just enough, and at 288 DPI, wider than the screen, it keeps
// its top-left corner on the screen.
TEST(QuorlaneScreen, TheWindowFitsTheWorkAreaAtEveryDpi) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{582, 187}, MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT work = monitor.rcWork;
  ASSERT_EQ(monitor.rcMonitor.right - monitor.rcMonitor.left, 1024) << "the tests' screen is 1024 x 768";
  struct Dpi {
    DWORD dpi;
    bool moves;
  };
  for (const Dpi& d : {Dpi{96, false}, Dpi{144, true}, Dpi{288, true}}) {
    SCOPED_TRACE(d.dpi);
    // The system's resolution, as the display settings set it; every program started after reads it.
    for (auto [root, key] : {std::pair{HKEY_CURRENT_USER, L"Control Panel\\Desktop"},
                             std::pair{HKEY_CURRENT_CONFIG, L"Software\\Fonts"}})
      ASSERT_EQ(RegSetKeyValueW(root, key, L"LogPixels", REG_DWORD, &d.dpi, sizeof d.dpi), ERROR_SUCCESS);
    Program program(quorlaneExe, fs::temp_directory_path().wstring());
    HWND main = WaitTopWindow(program.Id(), L"TfrmMain1", kCaption);
    ASSERT_TRUE(main);
    RECT window, client;
    GetWindowRect(main, &window);
    GetClientRect(main, &client);
    const LONG width = window.right - window.left, height = window.bottom - window.top;
    // The system lets no window grow beyond the screen: at 288 DPI it is as wide as that allows.
    if (d.dpi <= 144)
      EXPECT_EQ(client.right, MulDiv(384, static_cast<int>(d.dpi), 96)) << "the window is not at this DPI";
    else
      EXPECT_GE(width, monitor.rcMonitor.right - monitor.rcMonitor.left) << "the window is not at this DPI";
    const LONG left = std::max(std::min<LONG>(582, work.right - width), work.left);
    const LONG top = std::max(std::min<LONG>(187, work.bottom - height), work.top);
    EXPECT_EQ(window.left, left);
    EXPECT_EQ(window.top, top);
    EXPECT_EQ(window.left != 582 || window.top != 187, d.moves);
    EXPECT_GE(window.left, work.left);
    EXPECT_GE(window.top, work.top);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.WaitExit(30000));
  }
  const DWORD standard = 96;
  for (auto [root, key] : {std::pair{HKEY_CURRENT_USER, L"Control Panel\\Desktop"},
                           std::pair{HKEY_CURRENT_CONFIG, L"Software\\Fonts"}})
    RegSetKeyValueW(root, key, L"LogPixels", REG_DWORD, &standard, sizeof standard);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) quorlaneExe = WindowsPath(argv[argc - 1]);
  sampleText = ReadBytes(fs::path(QUORLANE_SAMPLE_TEXT));
  return RUN_ALL_TESTS();
}
