// Quorlane.exe driven from outside, as a user would: its window, both dialogs, the files it
// writes and the errors it shows. The program runs from a folder whose name has Cyrillic letters
// and spaces, and so do the texts.
#include "Driver.h"
#include "Records.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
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
constexpr int kYes = 6, kNo = 7;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
  Sync(main_);
  Sleep(300);
  EXPECT_TRUE(NoDialog());
  EXPECT_EQ(program_->ExitCode(), static_cast<DWORD>(STILL_ACTIVE));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) quorlaneExe = WindowsPath(argv[argc - 1]);
  return RUN_ALL_TESTS();
}
