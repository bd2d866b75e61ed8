// The converter's window driven from outside, as a user drives it: N typed into its box, a source
// chosen in the open dialog, the save dialog answered, the end awaited and read from the status
// line or from the box that reports an error. The window's tests, the fault tests and the
// scripts' driver all take this one road; a test that needs a step of its own takes the steps
// one by one.
#pragma once

#include "tests/driver/Driver.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace uidriver {

// What the converter's window shows, byte for byte as its users see it.
namespace converter_texts {
inline constexpr wchar_t kCaption[] = L"    Тексты для плейера";
inline constexpr wchar_t kBoxCaption[] = L"Тексты для плейера";  // of its message boxes
inline constexpr wchar_t kOpenTitle[] = L"Выберите текстовый файл для преобразования";
inline constexpr wchar_t kSaveTitle[] = L"Задайте имя для преобразованного файла ";
inline constexpr wchar_t kHelpHint[] = L" Справка - файл QuorHLP.htm";
inline constexpr wchar_t kOpened[] = L" Открыт файл: ";
inline constexpr wchar_t kSaving[] = L" Сохраняю файл: ";
inline constexpr wchar_t kWrapWords[] = L"Переносить по словам";
inline constexpr wchar_t kJoinLines[] = L"Соединять строки в абзацы";
inline constexpr wchar_t kHyphenate[] = L"Расставлять переносы";
}  // namespace converter_texts

// One trip from the convert button to the end.
struct ConverterRoad {
  ConverterRoad(std::optional<std::wstring> length, std::wstring source, std::wstring target = L"",
                bool recode = true)
      : length(std::move(length)), source(std::move(source)), target(std::move(target)), recode(recode) {}

  std::optional<std::wstring> length;  // typed into the N box first; none: the box as it is
  std::wstring source;                 // typed into the open dialog; empty: the dialog's own choice
  std::wstring target;                 // typed into the save dialog; empty: the proposed name
  bool recode;                         // the answer to the question of the encoding, should it come
  std::optional<bool> wrapWords;       // the wrap box set so (by a click) first; none: as it is
  std::optional<bool> hyphenate;       // then the hyphenation box likewise
  std::optional<bool> joinLines;       // then the joining box likewise
  // The answer to the question whether characters that Windows-1251 lacks are to be replaced,
  // should it come: no, as before the question was asked, unless a test says otherwise.
  bool replace = false;
};

// How a trip ended.
struct RoadEnd {
  bool converted = false;  // the window idle again with the saving status: the output was written
  std::wstring message;    // the box that ended the trip (closed with OK), or empty
  std::wstring question;   // the question of the encoding, if it came
  std::wstring replaceQuestion;  // the question about a character that 1251 lacks, if it came
  bool replaced = false;   // the save dialog asked whether to replace the target, and heard yes
  std::string stuck;       // a step that did not come (a dialog, the end), or empty
  std::wstring status;     // the status line at the end
  double secondsFromSave = 0;  // for scripts/bench: from accepting the save dialog to the bar gone
};

class ConverterWindow {
 public:
  // Starts the program with folder as its current folder (empty: ours) and waits for its window
  // and the help hint in its status line; Up() says whether they came. With arguments (as the
  // program's command line has them after its own path) Up() waits for the window only: a file
  // handed over takes the window's road at once, and the hint gives way to it.
  explicit ConverterWindow(const std::wstring& exe, const std::wstring& folder = L"",
                           const std::wstring& arguments = L"");
  ConverterWindow(const ConverterWindow&) = delete;
  ConverterWindow& operator=(const ConverterWindow&) = delete;

  bool Up() const { return up_; }
  DWORD Pid() const { return program_->Id(); }
  Program& Process() { return *program_; }
  HWND Main() const { return main_; }
  HWND Control(int id) const;  // by its id in converter/MainWindowIds.h
  HWND ProgressBar() const;
  std::wstring Status() const;
  void SetLength(const std::wstring& n);
  bool WrapWords() const;  // whether the wrap box is ticked
  // Clicks the wrap box when it is not as wanted, as a user would, and waits until the window
  // has taken the click; false when it did not come to be so.
  bool SetWrapWords(bool on);
  bool JoinLines() const;  // the joining box likewise
  bool SetJoinLines(bool on);
  bool Hyphenate() const;  // whether the hyphenation box is ticked
  bool HyphenateEnabled() const;
  // Clicks the hyphenation box likewise (a click on it greyed changes nothing).
  bool SetHyphenate(bool on);

  // The whole trip: the open dialog, the UTF-8 question, the save dialog (a question whether to
  // replace the target answered yes), and the end, awaited for at most timeoutMs.
  RoadEnd Convert(const ConverterRoad& road, int timeoutMs = 60000);
  // The trip up to the save dialog accepted: "" then, else what stopped it (what ended it early,
  // a box for instance, is closed and its text given).
  std::string Start(const ConverterRoad& road);
  // After Start: the end of the conversion, or the box that reports its error, closed with OK. The
  // question about characters that 1251 lacks is answered on the way as the road says.
  RoadEnd WaitEnd(int timeoutMs = 60000);

  // The steps, for a test that goes its own way.
  HWND OpenDialog();  // presses the convert button; the open dialog, or nullptr
  HWND WaitSaveDialog(int timeoutMs = 10000);
  // Accepts a file dialog with this path (empty: what it holds) and waits until it has gone, so
  // that the next one found is a new one; false when it stays.
  bool Accept(HWND dialog, const std::wstring& path = L"");
  // Presses a button of a message box or question and waits until it has gone.
  bool Answer(HWND box, int button);
  // The text of the next message box, closed with OK, once the window is idle again; or
  // "<no message box>".
  std::wstring CloseMessageBox(int timeoutMs = 10000);
  // No dialog or box of the program, shown or about to be.
  bool NoDialog() const;
  // No dialog or box, the convert button back and the bar hidden, and the window waiting for the
  // user.
  bool Idle() const;
  bool WaitIdle(int timeoutMs = 60000) const;
  // Idle with the saving status: a conversion has ended without an error.
  bool WaitConverted(int timeoutMs = 60000) const;
  // Every message posted to the window so far has been handled (see uidriver::Drain).
  bool Drain() const;

 private:
  RoadEnd end_;  // of the trip under way
  bool replace_ = false;  // the trip's answer to the question about characters that 1251 lacks
  double startedAt_ = 0;
  std::unique_ptr<Program> program_;
  bool up_ = false;
  HWND main_ = nullptr;
};

}  // namespace uidriver
