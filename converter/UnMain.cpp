#include "UnMain.h"

#include "Files.h"
#include "Integer.h"
#include "Names.h"
#include "Records.h"

#include <stdexcept>

std::string ProgramDir;
int32_t RecordLength = 0;
std::string SourceName;
std::string TargetName;
std::unique_ptr<TfrmMain1> frmMain1;

namespace {

const char kHelpHint[] = " Справка - файл QuorHLP.htm";
const char kOpened[] = " Открыт файл: ";
const char kSaving[] = " Сохраняю файл: ";
const char kLengthBelowOne[] = "Число символов в строке должно быть не меньше 1";
const char kNotMultiple[] = "Длина записи не кратна ";
constexpr int kStatusPoints = 11;

win::FormLayout Description() {
  using win::Kind;
  const win::FontChoice tahoma{"Tahoma", 0};
  return {
      "TfrmMain1",
      "    Тексты для плейера",
      582, 187, 384, 98,
      {"Tahoma", -15},
      "edlen",
      1,
      {
          {Kind::Label, "Label1", "Сколько символов в строке плейера  - > ", {8, 8, 306, 20}, -1, tahoma},
          {Kind::Edit, "edlen", "26", {304, 5, 73, 26}, 0, tahoma},
          {Kind::Button, "btnPreobraz", "Выбрать файл и преобразовать ", {8, 40, 257, 25}, 1, tahoma},
          {Kind::Button, "btnExit", "Выход", {272, 40, 105, 25}, 2, tahoma},
          {Kind::ProgressBar, "PB1", "", {8, 40, 257, 25}, 3, {}, 0, false},
          {Kind::StatusBar, "SB1", "", {0, 72, 384, 26}, -1, {}, 0, true, true},
      }};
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

}  // namespace

TfrmMain1::TfrmMain1(win::Application& application)
    : win::Form(application, Description()),
      Label1(Item("Label1")),
      edlen(Item("edlen")),
      btnPreobraz(Item("btnPreobraz")),
      OD1(win::FileDialog::Kind::Open),
      SD1(win::FileDialog::Kind::Save),
      SB1(Item("SB1")),
      btnExit(Item("btnExit")),
      PB1(Item("PB1")) {
  OD1.Title = "Выберите текстовый файл для преобразования";
  OD1.Filter = "Текстовые файлы|*.txt|Все файлы|*.*";
  SD1.Title = "Задайте имя для преобразованного файла ";
  SD1.Filter = "Текстовые файлы|*.txt|Все файлы |*.*";
  SD1.Options = OFN_OVERWRITEPROMPT;  // replacing a file the user did not mean to loses it
  OnActivate([this] { FormActivate(); });
  OnClick("btnPreobraz", [this] { btnPreobrazClick(); });
  OnClick("btnExit", [this] { btnExitClick(); });
}

void TfrmMain1::ShowStatus(const std::string& text) {
  SB1.SetFontSize(kStatusPoints);
  SB1.SetSimpleText(text);
}

void TfrmMain1::FormActivate() {
  ProgramDir = names::FolderPart(win::Application::ExeName());
  ShowStatus(kHelpHint);
}

void TfrmMain1::btnPreobrazClick() {
  OD1.InitialDir = ProgramDir;
  SD1.InitialDir = ProgramDir;
  if (!OD1.Execute(Handle())) return;
  const int32_t n = numbers::ReadInteger(edlen.Text());
  // Records need N >= 1 (there is no remainder to pad to otherwise): refused before any file
  // is created or emptied.
  if (n < 1) throw std::runtime_error(kLengthBelowOne);
  RecordLength = n;
  const std::string sourcePath = OD1.FileName;
  SourceName = names::FileNamePart(sourcePath);
  ShowStatus(kOpened + SourceName);
  TargetName = names::ProposeTargetName(SourceName);
  SD1.FileName = TargetName;
  if (!SD1.Execute(Handle())) return;
  const std::string targetPath = SD1.FileName;
  TargetName = names::FileNamePart(targetPath);
  ShowStatus(kSaving + TargetName);
  ConvertToRecords(sourcePath, targetPath);
}

void TfrmMain1::btnExitClick() { app_.Terminate(); }

void TfrmMain1::ConvertToRecords(const std::string& sourcePath, const std::string& targetPath) {
  Converting converting(btnPreobraz, PB1);  // outlives both files: idle again after they are closed
  win::File source = files::OpenSource(sourcePath);
  win::File target = files::CreateTarget(targetPath);
  converting.Begin();
  const uint64_t size = files::FileSize(source.Get(), sourcePath);
  const records::Progress progress(size);
  PB1.SetMax(progress.Max());
  files::FileSource in(source.Get(), sourcePath);
  files::FileSink out(target.Get(), targetPath);
  const records::Outcome outcome = records::Convert(in, size, RecordLength, out, [&](uint64_t count) {
    PB1.SetPosition(progress.Position(count));
    app_.ProcessMessages();
  });
  if (outcome == records::Outcome::RecordLengthStop)
    win::ShowMessage(Handle(), kNotMultiple + std::to_string(RecordLength), app_.Title());
  source.Reset();
  target.Reset();
}
