#include "converter/MainWindow.h"

#include "books/Book.h"
#include "converter/MainWindowIds.h"
#include "converter/WindowConversion.h"
#include "converter/WindowMessages.h"
#include "converter/WindowStart.h"
#include "engine/Records.h"
#include "files/WindowsFiles.h"
#include "text/Conversion.h"
#include "text/Detection.h"
#include "text/Encoding.h"
#include "text/Integer.h"
#include "text/Names.h"
#include "text/Paths.h"
#include "text/Utf8To1251.h"
#include "win32/Registry.h"
#include "win32/Text.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const char kHelpPage[] = "QuorHLP.htm";
constexpr int kStatusPoints = 11;
// Posted to itself before the message loop starts: handled once the window is shown.
constexpr UINT kConvertHandedFiles = WM_APP + 1;

// The wrap box has a row of its own between N and the buttons, the rows' spacing that of the rows
// around it, the hyphenation box one under it, set in as depending on it, and the joining box,
// which stands on its own, under that at the wrap box's left edge. N in the box is the first
// start's until the kept settings are shown.
win::FormLayout Description() {
  using win::Kind;
  const win::FontChoice tahoma{"Tahoma", 0};
  return {
      .windowClass = "TfrmMain1",  // the registered class: users' automation scripts find the window by it
      .caption = "    Тексты для плейера",
      .left = 582,
      .top = 187,
      .clientWidth = 384,
      .clientHeight = 172,
      .font = {"Tahoma", -15},
      .activeControl = main_window::kLengthBox,
      .helpContext = 1,
      .controls = {
          {.kind = Kind::Label, .id = main_window::kLengthCaption, .text = "Сколько символов в строке плейера  - > ",
           .box = {8, 8, 306, 20}, .font = tahoma},
          {.kind = Kind::Edit, .id = main_window::kLengthBox,
           .text = std::to_string(window_start::Settings{}.recordLength), .box = {304, 5, 73, 26}, .tabOrder = 0,
           .font = tahoma},
          {.kind = Kind::CheckBox, .id = main_window::kWrapWords, .text = "Переносить по словам",
           .box = {8, 38, 257, 20}, .tabOrder = 1, .font = tahoma},
          {.kind = Kind::CheckBox, .id = main_window::kHyphenate, .text = "Расставлять переносы",
           .box = {24, 62, 241, 20}, .tabOrder = 2, .font = tahoma},
          {.kind = Kind::CheckBox, .id = main_window::kJoinLines, .text = "Соединять строки в абзацы",
           .box = {8, 86, 257, 20}, .tabOrder = 3, .font = tahoma},
          {.kind = Kind::Button, .id = main_window::kConvertButton, .text = "Выбрать файл и преобразовать ",
           .box = {8, 114, 257, 25}, .tabOrder = 4, .font = tahoma},
          {.kind = Kind::Button, .id = main_window::kExitButton, .text = "Выход", .box = {272, 114, 105, 25},
           .tabOrder = 5, .font = tahoma},
          {.kind = Kind::ProgressBar, .id = main_window::kProgress, .box = {8, 114, 257, 25}, .tabOrder = 6,
           .visible = false},
          {.kind = Kind::StatusBar, .id = main_window::kStatus, .box = {0, 146, 384, 26}, .dockBottom = true},
      },
  };
}

// Between hiding the button and showing it again the window is converting; every way out of a
// conversion brings it back to idle.
class Converting {
 public:
  Converting(win::Button& button, win::ProgressBar& bar) : button_(button), bar_(bar) {}
  Converting(const Converting&) = delete;
  Converting& operator=(const Converting&) = delete;
  void Begin() {
    button_.SetVisible(false);
    bar_.SetVisible(true);
    begun_ = true;
  }
  ~Converting() {
    if (!begun_) return;
    button_.SetVisible(true);
    bar_.SetVisible(false);
  }

 private:
  win::Button& button_;
  win::ProgressBar& bar_;
  bool begun_ = false;
};

// The conversion that EndSession stops, from the moment it starts to the end of the road.
class RunningConversion {
 public:
  explicit RunningConversion(window_conversion::Conversion*& slot) : slot_(slot) {}
  RunningConversion(const RunningConversion&) = delete;
  RunningConversion& operator=(const RunningConversion&) = delete;
  void Set(window_conversion::Conversion& conversion) { slot_ = &conversion; }
  ~RunningConversion() { slot_ = nullptr; }

 private:
  window_conversion::Conversion*& slot_;
};

// Marks the window busy for the life of one road through the dialogs and the conversion.
class BusyScope {
 public:
  explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  ~BusyScope() { flag_ = false; }

 private:
  bool& flag_;
};

window_start::Settings LoadSettings() {
  win::Registry registry(HKEY_CURRENT_USER, KEY_QUERY_VALUE);
  if (!registry.OpenKey(window_start::kSettingsKey, false)) return {};
  return window_start::FromStored(registry.ReadDword(window_start::kRecordLengthValue),
                                  registry.ReadDword(window_start::kWrapWordsValue),
                                  registry.ReadDword(window_start::kJoinLinesValue),
                                  registry.ReadDword(window_start::kHyphenateValue));
}

// The settings spare the user some typing and no more: a registry that refuses them costs the
// next start its remembered values, never this conversion, so a failure is not reported.
void StoreSetting(const char* name, uint32_t value) {
  win::Registry registry(HKEY_CURRENT_USER, KEY_SET_VALUE);
  if (registry.OpenKey(window_start::kSettingsKey, true)) registry.WriteDword(name, value);
}

// The encoding that the text at path looks to be in; a source that cannot be read now is taken
// for 1251 (its error comes when it is opened for the conversion).
codepage::Encoding SourceEncoding(const std::string& path) {
  constexpr codepage::Encoding kAsItIs = codepage::Encoding::kWindows1251;
  win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return kAsItIs;
  std::string head(codepage::kHeadSize + 1, '\0');  // one byte more tells whether the head is all
  size_t got = 0;
  while (got < head.size()) {
    DWORD read = 0;
    if (!ReadFile(file.Get(), head.data() + got, static_cast<DWORD>(head.size() - got), &read, nullptr)) return kAsItIs;
    if (read == 0) break;
    got += read;
  }
  const bool whole = got <= codepage::kHeadSize;
  head.resize(std::min(got, codepage::kHeadSize));
  return codepage::Detect(head, whole);
}

// What kind of book the file at path is (books::Kind::kText for a text); a source that cannot be
// read now is a text (its error comes when it is opened for the conversion). A damaged book is
// refused here, before the save dialog, naming it.
books::Kind BookKind(const std::string& path) {
  win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return books::Kind::kText;
  try {
    files::FileInput input(file.Get(), path);
    return books::Recognise(input);
  } catch (const books::BookError& e) {
    throw std::runtime_error(window_messages::BadBook(names::FileNamePart(path), e.what()));
  } catch (const records::FileError&) {
    return books::Kind::kText;
  }
}

}  // namespace

MainWindow::MainWindow(win::Application& application, std::vector<std::string> handedFiles)
    : win::Form(application, Description()),
      programFolder_(names::FolderPart(win::Application::ExeName())),
      lengthBox_(Item(main_window::kLengthBox)),
      wrapWords_(Item(main_window::kWrapWords)),
      hyphenate_(Item(main_window::kHyphenate)),
      joinLines_(Item(main_window::kJoinLines)),
      convertButton_(Item(main_window::kConvertButton)),
      progress_(Item(main_window::kProgress)),
      status_(Item(main_window::kStatus)),
      openDialog_(win::FileDialog::Kind::Open, window_messages::kFileDialogTexts),
      saveDialog_(win::FileDialog::Kind::Save, window_messages::kFileDialogTexts),
      handedFiles_(std::move(handedFiles)) {
  const window_start::Settings settings = LoadSettings();
  lengthBox_.SetText(std::to_string(settings.recordLength));
  wrapWords_.SetChecked(settings.wrapWords);
  hyphenate_.SetChecked(settings.hyphenate);
  hyphenate_.SetEnabled(settings.wrapWords);
  joinLines_.SetChecked(settings.joinLines);
  openDialog_.Title = "Выберите текстовый файл для преобразования";
  openDialog_.Filter = "Тексты и книги|*.txt;*.fb2;*.fb2.zip;*.epub|Текстовые файлы|*.txt|Все файлы|*.*";
  openDialog_.InitialDir = programFolder_;
  saveDialog_.Title = "Задайте имя для преобразованного файла ";
  saveDialog_.Filter = "Текстовые файлы|*.txt|Все файлы |*.*";
  saveDialog_.OverwritePrompt = true;  // replacing a file the user did not mean to loses it
  saveDialog_.InitialDir = programFolder_;
  OnActivate([this] { ShowHelpHint(); });
  OnClick(main_window::kConvertButton, [this] { ChooseAndConvert(); });
  OnClick(main_window::kExitButton, [this] { app_.Terminate(); });
  OnClick(main_window::kWrapWords, [this] {
    StoreSetting(window_start::kWrapWordsValue, window_start::StoredWrapWords(wrapWords_.Checked()));
    hyphenate_.SetEnabled(wrapWords_.Checked());
  });
  OnClick(main_window::kHyphenate, [this] {
    // Greyed, it takes no click; a click sent to it all the same (Wine lets BM_CLICK through) is
    // undone, as the box had ticked itself.
    if (!wrapWords_.Checked()) {
      hyphenate_.SetChecked(!hyphenate_.Checked());
      return;
    }
    StoreSetting(window_start::kHyphenateValue, window_start::StoredHyphenate(hyphenate_.Checked()));
  });
  OnClick(main_window::kJoinLines, [this] {
    StoreSetting(window_start::kJoinLinesValue, window_start::StoredJoinLines(joinLines_.Checked()));
  });
  DragAcceptFiles(Handle(), TRUE);
  if (!handedFiles_.empty()) PostMessageW(Handle(), kConvertHandedFiles, 0, 0);
}

void MainWindow::ShowStatus(const std::string& text) {
  status_.SetFontSize(kStatusPoints, Dpi());
  status_.SetSimpleText(text);
}

void MainWindow::ShowHelpHint() { ShowStatus(window_messages::kHelpHint); }

void MainWindow::ChooseAndConvert() {
  if (busy_) return;
  BusyScope busy(busy_);
  if (!openDialog_.Execute(Handle())) return;
  ConvertFrom(openDialog_.FileName, ReadRecordShape());
}

MainWindow::RecordShape MainWindow::ReadRecordShape() {
  const int32_t n = numbers::ReadInteger(lengthBox_.Text());
  // Records need N >= 1 (there is no remainder to pad to otherwise): refused before any file
  // is created or emptied.
  if (!conversion::IsRecordLength(n)) throw std::runtime_error(window_messages::kLengthBelowOne);
  return {.n = n,
          .wrapWords = wrapWords_.Checked(),
          .joinLines = joinLines_.Checked(),
          .hyphenate = wrapWords_.Checked() && hyphenate_.Checked()};
}

void MainWindow::ConvertFrom(const std::string& sourcePath, RecordShape shape) {
  const std::string sourceName = names::FileNamePart(sourcePath);
  ShowStatus(window_messages::kOpened + sourceName);
  // A book is read as a book: nothing to ask about its encoding, and its output is a text. A
  // text's head tells its encoding; "Да" recodes it, "Нет" takes the bytes as they are.
  const books::Kind book = BookKind(sourcePath);
  const codepage::Encoding found =
      book == books::Kind::kText ? SourceEncoding(sourcePath) : codepage::Encoding::kWindows1251;
  const codepage::Encoding from =
      found != codepage::Encoding::kWindows1251 && AskToRecode(sourceName, found) ? found : codepage::Encoding::kWindows1251;
  saveDialog_.FileName =
      book == books::Kind::kText ? names::ProposeTargetName(sourceName) : names::ProposeBookTargetName(sourceName);
  Converting converting(convertButton_, progress_);  // outlives both files: idle again after they are closed
  std::optional<window_conversion::Conversion> conversion;
  RunningConversion running(running_);
  std::string targetPath;
  window_conversion::ReadyThread ready;  // made while the user chooses, not after
  // At the save dialog's OK, the overwrite question answered: the worker converts while the dialog
  // closes, which takes the window's thread a while. A file that is refused is reported once the
  // dialog has gone, and nothing has been made.
  const auto startConversion = [&](const std::string& path) {
    targetPath = path;
    const records::Layout layout = shape.hyphenate   ? records::Layout::kHyphenated
                                   : shape.wrapWords ? records::Layout::kWrapped
                                                     : records::Layout::kPadded;
    conversion.emplace(window_conversion::Request{.sourcePath = sourcePath,
                                                  .targetPath = targetPath,
                                                  .n = shape.n,
                                                  .layout = layout,
                                                  .from = from,
                                                  .joinLines = shape.joinLines,
                                                  .book = book},
                       window_messages::kFileTexts);
    running.Set(*conversion);
    conversion->Start(ready);
  };
  bool accepted = false;
  try {
    accepted = saveDialog_.Execute(Handle(), startConversion);
  } catch (...) {
    // Chosen and refused: the status names the target, as for every chosen one.
    if (!targetPath.empty()) ShowStatus(window_messages::kSaving + names::FileNamePart(targetPath));
    throw;
  }
  if (!accepted) return;
  ShowStatus(window_messages::kSaving + names::FileNamePart(targetPath));
  converting.Begin();
  ConvertToRecords(*conversion, targetPath, shape.n);
}

bool MainWindow::AskToReplace(const codepage::Fault& fault) const {
  return win::ShowMessage(Handle(), window_messages::ReplaceQuestion(fault), app_.Title(),
                          MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool MainWindow::AskToRecode(const std::string& sourceName, codepage::Encoding found) const {
  return win::ShowMessage(Handle(), window_messages::RecodeQuestion(sourceName, found), app_.Title(),
                          MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void MainWindow::ConvertDroppedFiles(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
    paths.push_back(win::Utf8(path));
  }
  DragFinish(drop);
  ConvertFiles(paths);
}

void MainWindow::ConvertFiles(const std::vector<std::string>& paths) {
  if (busy_) return;  // one road at a time: a drop during a conversion or a dialog is ignored
  BusyScope busy(busy_);
  SetForegroundWindow(Handle());  // its dialogs come up in front of the window it was dragged from
  for (const std::string& path : paths) {
    if (app_.Terminated()) return;  // Exit was pressed during a conversion
    const DWORD attributes = GetFileAttributesW(win::Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    RecordShape shape{};
    try {
      shape = ReadRecordShape();
    } catch (...) {
      app_.ShowCurrentException();
      return;  // the same N would be refused for every other file
    }
    try {
      ConvertFrom(path, shape);
    } catch (...) {
      app_.ShowCurrentException();  // this file failed; the others may not
    }
  }
}

void MainWindow::OpenHelpPage() {
  const std::string page = paths::Join(programFolder_, kHelpPage);
  const DWORD attributes = GetFileAttributesW(win::Wide(page).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    win::ShowMessage(Handle(), window_messages::NoHelpFile(page), app_.Title(), MB_OK | MB_ICONERROR);
    return;
  }
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(Handle(), nullptr, win::Wide(page).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32)
    win::ShowMessage(Handle(), window_messages::CannotOpenHelp(page, win::ErrorText(GetLastError())), app_.Title(),
                     MB_OK | MB_ICONERROR);
}

LRESULT MainWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DROPFILES:
      ConvertDroppedFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case kConvertHandedFiles:
      ConvertFiles(std::exchange(handedFiles_, {}));
      return 0;
    case WM_HELP:
      OpenHelpPage();
      return TRUE;
    case WM_ENDSESSION:
      if (wParam) EndSession();
      return 0;
    default:
      return win::Form::WindowProc(msg, wParam, lParam);
  }
}

void MainWindow::ConvertToRecords(window_conversion::Conversion& conversion, const std::string& targetPath,
                                  int32_t n) {
  // The worker runs already: showing the bar and storing N take the window's thread a while, and
  // the conversion need not wait for them. N is stored before the outcome is known, as the N this
  // conversion started with. Positions are shown only by Run, after the bar has its range.
  progress_.SetMax(conversion.ProgressMax());
  StoreSetting(window_start::kRecordLengthValue, window_start::StoredRecordLength(n));
  const window_conversion::Outcome outcome = conversion.Run(
      app_, [this](int32_t position) { progress_.SetPosition(position); },
      [this](const codepage::Fault& fault) { return AskToReplace(fault); });
  // Before the button comes back, so that the end of the conversion shows the whole status.
  if (!outcome.cancelled && outcome.replaced > 0)
    ShowStatus(window_messages::kSaving + names::FileNamePart(targetPath) + window_messages::ReplacedCount(outcome.replaced));
}

void MainWindow::EndSession() {
  // Windows may end the process as soon as this returns: the output must be gone by then, and
  // the target as it was. The queue of dropped files ends here too.
  if (!running_) return;
  running_->Cancel();
  app_.Terminate();
}
