#include "converter/tests/ConverterRoad.h"

#include "converter/MainWindowIds.h"
#include "win32/Text.h"

namespace uidriver {

namespace {

using namespace converter_texts;

double Seconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool Gone(HWND window) { return !IsWindow(window) || !IsWindowVisible(window); }

bool IsQuestion(HWND box) { return GetDlgItem(box, IDYES) != nullptr; }

}  // namespace

ConverterWindow::ConverterWindow(const std::wstring& exe, const std::wstring& folder, const std::wstring& arguments)
    : program_(std::make_unique<Program>(exe, folder, L"", arguments)) {
  main_ = WaitTopWindow(program_->Id(), L"TfrmMain1", kCaption, 30000);
  if (!main_) return;
  for (int id : {main_window::kLengthCaption, main_window::kLengthBox, main_window::kWrapWords, main_window::kHyphenate,
                 main_window::kJoinLines, main_window::kConvertButton, main_window::kExitButton, main_window::kProgress,
                 main_window::kStatus})
    if (!Control(id)) return;
  up_ = !arguments.empty() || WaitUntil([&] { return Status() == kHelpHint; });
}

HWND ConverterWindow::Control(int id) const { return GetDlgItem(main_, id); }

HWND ConverterWindow::ProgressBar() const { return Control(main_window::kProgress); }

std::wstring ConverterWindow::Status() const { return StatusText(Control(main_window::kStatus)); }

void ConverterWindow::SetLength(const std::wstring& n) { SetText(Control(main_window::kLengthBox), n); }

bool ConverterWindow::WrapWords() const {
  return SendMessageW(Control(main_window::kWrapWords), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool ConverterWindow::SetWrapWords(bool on) {
  if (WrapWords() != on) Click(Control(main_window::kWrapWords));
  return Drain() && WrapWords() == on;
}

bool ConverterWindow::JoinLines() const {
  return SendMessageW(Control(main_window::kJoinLines), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool ConverterWindow::SetJoinLines(bool on) {
  if (JoinLines() != on) Click(Control(main_window::kJoinLines));
  return Drain() && JoinLines() == on;
}

bool ConverterWindow::Hyphenate() const {
  return SendMessageW(Control(main_window::kHyphenate), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool ConverterWindow::HyphenateEnabled() const { return IsWindowEnabled(Control(main_window::kHyphenate)) != FALSE; }

bool ConverterWindow::SetHyphenate(bool on) {
  if (Hyphenate() != on) Click(Control(main_window::kHyphenate));
  return Drain() && Hyphenate() == on;
}

HWND ConverterWindow::OpenDialog() {
  Click(Control(main_window::kConvertButton));
  return WaitFileDialog(Pid(), kOpenTitle);
}

HWND ConverterWindow::WaitSaveDialog(int timeoutMs) { return WaitFileDialog(Pid(), kSaveTitle, timeoutMs); }

bool ConverterWindow::Accept(HWND dialog, const std::wstring& path) {
  if (!dialog) return false;
  AcceptFileDialog(dialog, path);
  return WaitUntil([&] { return Gone(dialog); });
}

bool ConverterWindow::Answer(HWND box, int button) {
  if (!box) return false;
  PressButton(box, button);
  return WaitUntil([&] { return Gone(box); });
}

std::wstring ConverterWindow::CloseMessageBox(int timeoutMs) {
  HWND box = WaitMessageBox(Pid(), timeoutMs);
  if (!box) return L"<no message box>";
  std::wstring text = AnswerMessageBox(box);
  WaitIdle();
  return text;
}

bool ConverterWindow::NoDialog() const {
  // Hidden ones too: a box that is being made is not shown until its own loop first goes idle.
  return !FindAnyTopWindow(program_->Id(), L"#32770");
}

bool ConverterWindow::Idle() const {
  const auto looksIdle = [&] {
    return NoDialog() && IsWindowVisible(Control(main_window::kConvertButton)) &&
           !IsWindowVisible(Control(main_window::kProgress));
  };
  // The window's thread may be between two steps when it looks idle: from the end of a
  // conversion to the box that reports its error, say. Once it has handled a message posted
  // after that look, it waits, either in its own loop or in the loop of a box that is then there
  // to be seen.
  return looksIdle() && Drain() && looksIdle();
}

bool ConverterWindow::WaitIdle(int timeoutMs) const { return WaitUntil([&] { return Idle(); }, timeoutMs); }

bool ConverterWindow::WaitConverted(int timeoutMs) const {
  return WaitUntil([&] { return Status().rfind(kSaving, 0) == 0 && Idle(); }, timeoutMs);
}

bool ConverterWindow::Drain() const { return uidriver::Drain(Control(main_window::kLengthBox)); }

std::string ConverterWindow::Start(const ConverterRoad& road) {
  end_ = RoadEnd{};
  const auto stuck = [&](std::string what) { return end_.stuck = std::move(what); };
  replace_ = road.replace;
  if (road.length) SetLength(*road.length);
  if (road.wrapWords && !SetWrapWords(*road.wrapWords)) return stuck("the wrap box did not take the click");
  if (road.hyphenate && !SetHyphenate(*road.hyphenate)) return stuck("the hyphenation box did not take the click");
  if (road.joinLines && !SetJoinLines(*road.joinLines)) return stuck("the joining box did not take the click");
  HWND open = OpenDialog();
  if (!open) return stuck("no open dialog");
  if (!Accept(open, road.source)) return stuck("the open dialog stayed");

  // The save dialog, perhaps after the question of the encoding, or a box that ends the trip here.
  HWND save = nullptr;
  for (;;) {
    HWND box = nullptr;
    WaitUntil([&] { return (save = WaitSaveDialog(0)) || (box = FindMessageBox(Pid())); });
    if (save) break;
    if (!box) return stuck("neither the save dialog nor a box came");
    if (!IsQuestion(box)) {
      end_.message = CloseMessageBox();
      return "a box came instead of the save dialog: " + win::Utf8(end_.message);
    }
    end_.question = MessageBoxText(box);
    if (!Answer(box, road.recode ? IDYES : IDNO)) return stuck("the question of the encoding stayed");
  }

  // The time starts at OK: typing the name stands for the user's typing, not the program's work.
  if (!road.target.empty()) TypeFileName(save, road.target);
  startedAt_ = Seconds();
  PressButton(save, IDOK);
  // The save dialog goes, or first asks in a box whether the target is to be replaced: the
  // window's own boxes come only after its dialog has gone.
  HWND replace = nullptr;
  WaitUntil([&] { return Gone(save) || (replace = FindMessageBox(Pid())); });
  if (!Gone(save)) {
    if (!replace) return stuck("the save dialog stayed");
    if (!IsQuestion(replace)) return stuck("the save dialog said: " + win::Utf8(MessageBoxText(replace)));
    end_.replaced = true;
    if (!Answer(replace, IDYES) || !WaitUntil([&] { return Gone(save); }))
      return stuck("the save dialog stayed after the answer to replace the target");
  }
  return "";
}

RoadEnd ConverterWindow::WaitEnd(int timeoutMs) {
  HWND box = nullptr;
  // The end as the user sees it: the bar gone once it was seen, the button back. Whether the run
  // succeeded is read afterwards, and that reading is not the conversion's time.
  bool barSeen = false;
  double barGoneAt = 0;
  const HWND bar = ProgressBar();
  const bool ended = WaitUntil([&] {
    // Converting with no box up (a box of the window's disables it): a look that asks the window's
    // thread nothing, so that the conversion does not share the processor with a driver that keeps
    // the window and Wine's server busy answering. It is cheap enough to be taken every
    // millisecond, so that the bar's going is seen when it happens, not a poll later.
    const bool barVisible = IsWindowVisible(bar);
    if (barVisible && IsWindowEnabled(main_)) {
      barSeen = true;
      return false;
    }
    // Timed before anything else is looked at: a search for boxes takes the driver a while.
    if (!barVisible && barSeen && barGoneAt == 0) barGoneAt = Seconds();
    if ((box = FindMessageBox(Pid()))) {
      if (!IsQuestion(box) || !end_.replaceQuestion.empty()) return true;
      // The question comes once, at the first character that 1251 lacks; the road goes on after it.
      end_.replaceQuestion = MessageBoxText(box);
      if (!Answer(box, replace_ ? IDYES : IDNO)) return true;
      box = nullptr;
    }
    if (IsWindowVisible(bar)) return false;
    if (barSeen && barGoneAt == 0) barGoneAt = Seconds();
    return Status().rfind(kSaving, 0) == 0 && Idle();
  }, timeoutMs, 1);
  end_.secondsFromSave = (barGoneAt != 0 ? barGoneAt : Seconds()) - startedAt_;
  if (!ended) {
    end_.stuck = "the conversion did not end";
  } else if (box) {
    end_.message = AnswerMessageBox(box);
    if (!WaitIdle()) end_.stuck = "the window is not idle after its box";
  } else {
    end_.converted = true;
  }
  end_.status = Status();
  return end_;
}

RoadEnd ConverterWindow::Convert(const ConverterRoad& road, int timeoutMs) {
  if (!Start(road).empty()) {
    end_.status = Status();
    return end_;
  }
  return WaitEnd(timeoutMs);
}

}  // namespace uidriver
