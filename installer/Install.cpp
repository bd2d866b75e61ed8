#include "installer/Install.h"

#include "installer/FolderChecks.h"
#include "installer/FolderRules.h"
#include "installer/InstallLog.h"
#include "installer/InstallRecord.h"
#include "installer/InstalledVersion.h"
#include "installer/RecordedFiles.h"
#include "installer/InstallSteps.h"
#include "installer/ModalWait.h"
#include "installer/Product.h"
#include "installer/UninstallEntry.h"
#include "installer/Version.h"
#include "installer/WrittenFiles.h"
#include "installer/payload/PayloadCodes.h"
#include "text/FileMessages.h"
#include "text/Names.h"
#include "text/Paths.h"
#include "win32/Handles.h"
#include "win32/Text.h"

#include <shlobj.h>

#include <stdexcept>

namespace install {

namespace {

const char kNotInstalled[] = " Установка не выполнена";
// The uninstall entry, as the log names it.
const std::string kEntryName = std::string("HKEY_LOCAL_MACHINE\\") + product::kSoftwareKey + "\\" +
                               product::kUninstallKey + "\\" + product::kEntryKey;
// The record, as the log names it.
const std::string kRecordKeyName = std::string("HKEY_LOCAL_MACHINE\\") + product::kSoftwareKey + "\\" +
                                   product::kVendorKey + "\\" + product::kProductKey;

using install_log::Event;

// What the procedures tell the user goes into the log too, word for word: the reasons of every
// refusal and failure, and the questions with their answers.
class LoggedPages : public Pages {
 public:
  explicit LoggedPages(Pages& pages) : pages_(pages) {}
  HWND Owner() override { return pages_.Owner(); }
  void SetStatusFontSize(int points) override { pages_.SetStatusFontSize(points); }
  void SetStatus(const std::string& text) override {
    install_log::Write(Event::kNote, text);
    pages_.SetStatus(text);
  }
  void ShowMessage(const std::string& text) override {
    install_log::Write(Event::kNote, text);
    pages_.ShowMessage(text);
  }
  bool Ask(const std::string& question) override { return Logged(question, pages_.Ask(question)); }
  bool AskDefaultNo(const std::string& question) override { return Logged(question, pages_.AskDefaultNo(question)); }
  bool Quiet() const override { return pages_.Quiet(); }
  bool CloseApplications() const override { return pages_.CloseApplications(); }
  void ShowProgramFiles(const std::vector<std::string>& names) override { pages_.ShowProgramFiles(names); }

 private:
  bool Logged(const std::string& question, bool yes) {
    install_log::Write(Event::kAsked, question + "\r\n" + (yes ? "Да" : "Нет"));
    return yes;
  }
  Pages& pages_;
};

// An outcome as the log's last word on a procedure: done, refused (nothing changed by choice) or failed.
Outcome Logged(Outcome outcome) {
  const int code = static_cast<int>(outcome);
  const std::string meaning = tamberly::ExitCodeText(code);
  switch (outcome) {
    case Outcome::kDone:
    case Outcome::kRestartNeeded: install_log::Write(Event::kNote, meaning, code); break;
    case Outcome::kOtherFolderRecorded:
    case Outcome::kLinkRefused:
    case Outcome::kForeignFilesKept:
    case Outcome::kNotInstalled:
    case Outcome::kNewerInstalled:
    case Outcome::kProgramsRunning:
    case Outcome::kInstallInProgress: install_log::Write(Event::kRefused, meaning, code); break;
    default: install_log::Write(Event::kFailed, meaning, code); break;
  }
  return outcome;
}

// Why the payload failed, in the user's words, from its exit code.
std::string UnpackFailure(unsigned long code) {
  const std::string head = "Распаковка файлов программы не удалась (код " + std::to_string(code) + ")";
  switch (code) {
    case payload::kUnreadable:
      return head + ":\r\nпрограмма распаковки не смогла прочитать свой архив.";
    case payload::kDamaged:
      return head + ":\r\nархив с файлами программы повреждён. Возьмите установщик заново.";
    case payload::kDiskFull:
      return head + ":\r\nна диске не хватает места.";
    case payload::kNotWritten:
      return head + ":\r\nфайл программы не удалось записать. Возможно, он открыт другой программой.";
    case payload::kNameTaken:
      return head + ":\r\nпод именем одного из файлов программы в папке уже есть папка или ссылка.";
    case payload::kNoMemory:
      return head + ":\r\nне хватило памяти.";
    default:
      return head + ".";
  }
}

// The status line's size once a procedure speaks in it: smaller than the page's.
constexpr int kStatusPoints = 11;
// Pauses in which the user sees the page: before the payload's wait is announced, and the
// program files as the removal left them before the next box or step.
constexpr unsigned long kBeforePayloadMs = 200;
constexpr unsigned long kFilesSeenMs = 500;

}  // namespace

bool RegisterInstallation(const std::string& programFolder, Pages& pages, const win::KeyOpener& open) {
  pages.SetStatusFontSize(kStatusPoints);
  std::string path, dateText;
  if (ReadInstallRecord(path, dateText, open)) {
    pages.SetStatus(" -> " + path + " " + dateText);
    return false;
  }
  int code = WriteInstallPath(programFolder, open);
  if (code > 0) {
    install_log::Write(Event::kRegistered, kRecordKeyName + " " + product::kPathValue + " = " + programFolder);
    code = WriteInstallDate(open);
    if (code > 0) {
      std::string path, dateText;
      ReadInstallRecord(path, dateText, open);
      install_log::Write(Event::kRegistered, std::string(product::kDateValue) + " = " + dateText);
    }
    if (code <= 0) pages.ShowMessage(" Ошибка 2: " + std::to_string(code));
  } else {
    pages.ShowMessage(
        "Вероятно, у Вас нет прав администратора.\r\nВозможно, программа установится,\r\n"
        "но удалять ее придется \"вручную\"");
  }
  if (code != 1) {
    // A record without its date (or an empty product key) would stop every later run at the
    // welcome page with a read error; "without registration" means none is left.
    DeleteInstallRecord(product::kVendorKey, product::kProductKey, open);
  }
  pages.SetStatus(code == 1 ? " Инсталляция выполнена успешно. Однако, подождите немного..."
                            : " Инсталляция выполнена успешно, но без регистрации");
  return code == 1;
}

void DeleteProgramFile(const HeldFolder& folder, Pages& pages, const std::string& name) {
  if (!folder.DeleteFileInside(name)) pages.ShowMessage("Not delete");
}

std::string LinkRefusal(const std::string& link) {
  return "Путь к папке программы проходит через ссылку (точку соединения или символическую ссылку):\r\n" + link +
         "\r\nЧерез ссылки установщик ничего не записывает и не удаляет. Выберите другую папку.";
}

bool PrepareProgramFolder(const std::string& programFolder, Pages& pages, HeldFolder& folder, win::File* payload) {
  // A folder held already has been judged as held: holding it again would let it go for a moment.
  HeldFolder::Outcome outcome = folder.Holding()                         ? HeldFolder::Outcome::Held
                                : paths::IsFullPath(programFolder) ? folder.Hold(programFolder)
                                                                          : HeldFolder::Outcome::Failed;
  if (outcome == HeldFolder::Outcome::Held && folder.MakeMissing()) {
    // Always written afresh from our own resource: a file of that name found in the folder could
    // be anybody's program, and it would run with the installer's rights.
    const std::string file = paths::Join(programFolder, product::kPayloadFile);
    if (!folder.DeleteFileInside(product::kPayloadFile)) throw std::runtime_error(file_messages::UnableToCreate(file));
    folder.WriteNewFileInside(product::kPayloadFile,
                              ResourceBytes(product::kPayloadResourceType, product::kPayloadResourceName));
    // From now until it has started, nobody else may change, rename or delete it.
    if (payload) *payload = HoldFile(file);
    return true;
  }
  if (!folder.Link().empty())
    pages.ShowMessage(LinkRefusal(folder.Link()));
  else
    pages.ShowMessage("Не удалось создать папку:\r\n" + programFolder);
  return false;
}

bool RunPayload(const HeldFolder& folder, Pages& pages, win::File* payload,
                const BeforePayloadStart& beforePayloadStart) {
  const std::string programFolder = folder.PathOfProgramFolder();
  const std::string heldFolder = win::Utf8(folder.FinalPathOfProgramFolder());
  win::File own;
  if (!payload || !*payload) {
    own = HoldFile(paths::Join(heldFolder, product::kPayloadFile));
    payload = &own;
  }
  if (beforePayloadStart) beforePayloadStart();
  const std::string changed = "Файл распаковки " + std::string(product::kPayloadFile) +
                              " в папке программы был изменён или подменён,\r\nпоэтому он не запущен:\r\n" + programFolder;
  // The folder may be writable by others: only the very bytes we wrote may run with our rights,
  // started by the name under which the file system knows the file we hold and read.
  const std::wstring held = *payload ? FinalPath(payload->Get()) : std::wstring();
  // It unpacks into the folder it is started in, which must be the held one.
  const bool inHeldFolder =
      !heldFolder.empty() && SameFolder(names::FolderPart(win::Utf8(held)), heldFolder);
  if (held.empty() || !inHeldFolder || !HoldsExactly(payload->Get(), ResourceBytes(product::kPayloadResourceType, product::kPayloadResourceName))) {
    payload->Reset();
    pages.ShowMessage(changed);
    return false;
  }
  ProcessResult run = RunAndWait(win::Utf8(held), heldFolder, PayloadTimeoutMs, payload);
  if (!run.started) {
    pages.ShowMessage("CreateProcess = false");
    return false;
  }
  if (run.otherImage) {
    pages.ShowMessage(changed);
    return false;
  }
  if (!run.finished) {
    // What it was writing when it was ended is of no use to anybody.
    RemovePayloadLeftovers(heldFolder, run.processId);
    pages.ShowMessage("Распаковка файлов программы не закончилась за " +
                      std::to_string(PayloadTimeoutMs / 1000) + " секунд.");
    return false;
  }
  if (!run.exitKnown) {
    pages.ShowMessage("Не удалось узнать, чем закончилась распаковка файлов программы: " +
                      win::ErrorText(run.exitError));
    return false;
  }
  if (run.exitCode != 0) {
    pages.ShowMessage(UnpackFailure(run.exitCode));
    return false;
  }
  for (const char* name : product::kProgramFiles) {
    if (!folder.HasFileInside(name)) {
      pages.ShowMessage(std::string("После распаковки в папке нет файла ") + name + ":\r\n" + programFolder);
      return false;
    }
  }
  return true;
}

bool SameFolder(const std::string& a, const std::string& b) {
  auto trimmed = [](const std::string& path) { return win::Wide(paths::TrimTrailingSeparators(path)); };
  const std::wstring x = trimmed(a), y = trimmed(b);
  return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE) ==
         CSTR_EQUAL;
}

std::string DefaultProgramFolder() {
  win::CoTaskMem<PWSTR> path;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, path.Put())) || !path) return "";
  return paths::Join(win::Utf8(path.Get()), "Quorlane");
}

namespace {

std::string Digest(const win::Sha256Digest& digest) { return written_files::Hex(digest.data(), digest.size()); }

// Whether the file `name` of the held folder is exactly what an installation of ours wrote.
bool WrittenByUs(const HeldFolder& folder, const RecordedFiles& recorded, const std::string& name) {
  if (recorded.state != RecordedFiles::State::Listed) return false;
  const written_files::File* entry = written_files::Find(recorded.files, name);
  const std::optional<win::Sha256Digest> digest = entry ? folder.DigestInside(name) : std::nullopt;
  return digest && Digest(*digest) == entry->sha256;
}

// Our own payload, left where an earlier run could not delete it, is nobody else's.
bool IsOurPayload(const HeldFolder& folder) {
  const std::optional<win::Sha256Digest> found = folder.DigestInside(product::kPayloadFile);
  const std::optional<win::Sha256Digest> ours = win::Sha256(ResourceBytes(product::kPayloadResourceType, product::kPayloadResourceName));
  return found && ours && *found == *ours;
}

// Files of the program's names (the payload's and the installer's copy included) that are not
// what an installation of ours wrote there. An installation recorded before the list of written
// files was kept vouches for every file of its folder.
std::vector<std::string> ForeignProgramFiles(const HeldFolder& folder, const std::string& programFolder) {
  std::string recorded, dateText;
  const bool ours = ReadInstallRecord(recorded, dateText) && SameFolder(recorded, programFolder);
  const RecordedFiles written = ours ? ReadRecordedFiles() : RecordedFiles{RecordedFiles::State::Damaged, {}};
  if (written.state == RecordedFiles::State::Absent) return {};
  std::vector<std::string> names(product::kProgramFiles.begin(), product::kProgramFiles.end());
  names.push_back(product::kUninstaller);
  std::vector<std::string> found;
  for (const std::string& name : names)
    if (folder.HasFileInside(name) && !WrittenByUs(folder, written, name)) found.push_back(name);
  if (folder.HasFileInside(product::kPayloadFile) && !IsOurPayload(folder)) found.push_back(product::kPayloadFile);
  return found;
}

// What the program's files take on disk, in KiB rounded up, for the uninstall entry.
uint32_t ProgramSizeKiB(const HeldFolder& folder) {
  uint64_t bytes = folder.SizeInside(product::kUninstaller);
  for (const char* name : product::kProgramFiles) bytes += folder.SizeInside(name);
  return static_cast<uint32_t>((bytes + 1023) / 1024);
}

// This installer's copy in the program folder, made new (never written through what was there),
// which the uninstall entry starts; its digest goes into `written`. False (after its message)
// when it could not be written.
bool WriteUninstaller(const HeldFolder& folder, const std::string& programFolder, Pages& pages,
                      std::vector<written_files::File>& written) {
  const std::string file = programFolder + "\\" + product::kUninstaller;
  try {
    const std::string bytes = OwnProgramBytes();
    if (!folder.DeleteFileInside(product::kUninstaller)) throw std::runtime_error(file_messages::UnableToCreate(file));
    folder.WriteNewFileInside(product::kUninstaller, bytes);
    if (const auto digest = win::Sha256(bytes)) written.push_back({product::kUninstaller, Digest(*digest)});
    return true;
  } catch (const std::exception& e) {
    pages.ShowMessage(std::string(e.what()) + "\r\nПрограмму нельзя будет удалить из списка установленных программ.");
    return false;
  }
}

// The shortcuts' files, "" where the shell names no such folder. The installation is the
// machine's: its desktop shortcut goes on the all-users desktop, which every user sees (the
// account that installs may be a deployment tool's SYSTEM); earlier installations put it on
// the installing account's own.
std::string DesktopShortcut(Pages& pages) {
  const std::string desktop = GetSpecialFolderPath(pages.Owner(), 2);
  return desktop.empty() ? "" : desktop + product::kDesktopShortcut;
}
std::string OwnDesktopShortcut(Pages& pages) {
  const std::string desktop = GetSpecialFolderPath(pages.Owner(), 0);
  return desktop.empty() ? "" : desktop + product::kDesktopShortcut;
}
std::string StartMenuShortcut(Pages& pages) {
  const std::string programs = GetSpecialFolderPath(pages.Owner(), 1);
  return programs.empty() ? "" : programs + product::kStartMenuShortcut;
}

// A name in the program folder that nothing of ours, now or later, is ever called.
std::string UniqueLeftoverName() {
  LARGE_INTEGER tick;
  QueryPerformanceCounter(&tick);
  return "~Tamberly-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(static_cast<unsigned long long>(tick.QuadPart)) + ".old";
}

// Gets the running installer's copy out of the program folder: Windows deletes no running
// program's file, but lets it be moved on its volume, into a new private folder that goes at the
// next restart with it. On another volume than that folder it is renamed in the program folder
// to a name of its own, and only that name is left for the next restart: a later installation's
// Tamberly.exe is never deleted by it. False when something stays until then in the program folder.
bool MoveRunningUninstallerAway(const HeldFolder& folder, const std::string& programFolder) {
  const std::string away = MakePrivateTempFolder();
  if (!away.empty()) {
    const std::string target = paths::Join(away, product::kUninstaller);
    if (folder.MoveFileOut(product::kUninstaller, target)) {
      DeleteAtRestart(target);
      DeleteAtRestart(away);
      return true;
    }
    RemoveFolderRetrying(away);
  }
  const std::string leftover = programFolder + "\\" + UniqueLeftoverName();
  if (folder.MoveFileOut(product::kUninstaller, leftover)) {
    DeleteAtRestart(leftover);
    DeleteAtRestart(programFolder);  // once empty, then
  }
  return false;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

bool FreeProgramFiles(const std::string& programFolder, Pages& pages, FileHolders& holders) {
  std::vector<std::string> files;
  for (const char* name : product::kProgramFiles)
    if (FileExists(paths::Join(programFolder, name))) files.push_back(paths::Join(programFolder, name));
  if (files.empty()) return true;
  // Only the program files are asked about: the installer's own copy in the folder is held by this
  // run or the original that handed over to it, and neither is a program to close.
  const programs_in_use::Decision decision =
      programs_in_use::Decide(holders.List(files), {GetCurrentProcessId()}, !pages.Quiet(), pages.CloseApplications());
  using Action = programs_in_use::Decision::Action;
  switch (decision.action) {
    case Action::kNoneListed: return true;
    case Action::kRefuse: pages.ShowMessage(decision.text); return false;
    case Action::kAsk:
      if (!pages.Ask(decision.text)) return false;
      break;
    case Action::kClose: install_log::Write(Event::kNote, decision.text); break;
  }
  const bool closed = holders.Close(files);
  for (const programs_in_use::Program& program : decision.holders)
    install_log::Write(Event::kClosed, program.name + " (" + std::to_string(program.processId) + ")");
  // What the Restart Manager could not close, or what came back meanwhile, still holds them.
  if (!closed || !holders.List(files).empty()) {
    pages.ShowMessage("Программы, занявшие файлы программы, не закрылись. Закройте их и запустите установщик ещё раз.\r\n"
                      "Ничего не изменено.");
    return false;
  }
  return true;
}

bool TrustworthyRecord(const std::string& recorded) {
  const folder_place::Check place = CheckFolderPath(recorded);
  if (!place.Ok()) return false;
  HeldFolder folder;
  // A link on the way is told as such by the procedures themselves.
  if (folder.Hold(place.folder) != HeldFolder::Outcome::Held) return true;
  return RightsRefusal(folder.Chain(), folder.Complete(), place.folder).empty();
}

namespace {

Outcome Install(const std::string& chosenFolder, Pages& pages, const BeforePayloadStart& beforePayloadStart,
                FileHolders& holders) {
  auto notInstalled = [&] {
    pages.SetStatusFontSize(kStatusPoints);
    pages.SetStatus(kNotInstalled);
  };
  // Before anything is made: a path that Windows would read otherwise, or a folder that is
  // everybody's, is refused; slashes become backslashes.
  const folder_place::Check place = CheckFolderPath(chosenFolder);
  if (!place.Ok()) {
    pages.ShowMessage(PathRefusal(place, chosenFolder));
    notInstalled();
    return Outcome::kFolderRefused;
  }
  const std::string& programFolder = place.folder;
  // Before anything is written: a link on the way is refused, a folder that others than the
  // administrators could change (or one above it) too, and files of the program's names that
  // are not ours are replaced only when the user says so.
  HeldFolder folder;
  const HeldFolder::Outcome held = folder.Hold(programFolder);
  if (held == HeldFolder::Outcome::Link) {
    pages.ShowMessage(LinkRefusal(folder.Link()));
    notInstalled();
    return Outcome::kLinkRefused;
  }
  if (held == HeldFolder::Outcome::Held) {
    const std::string refusal = RightsRefusal(folder.Chain(), folder.Complete(), programFolder);
    if (!refusal.empty()) {
      pages.ShowMessage(refusal);
      notInstalled();
      return Outcome::kFolderNotProtected;
    }
  }
  if (folder.Complete()) {
    const std::vector<std::string> foreign = ForeignProgramFiles(folder, programFolder);
    if (!foreign.empty() &&
        !pages.Ask("В папке\r\n" + programFolder + "\r\nуже есть файлы с именами файлов программы:\r\n" + Listed(foreign) +
                   "\r\nИх оставила там не установка Quorlane (или они изменены после неё). Заменить их?")) {
      notInstalled();
      return Outcome::kForeignFilesKept;
    }
  }
  // A newer version than this installer's is replaced only on the user's word; without pages, never.
  const version::Version own = version::Parse(QUORLANE_VERSION).value_or(version::Version{});
  const InstalledVersions installed = ReadInstalledVersions(folder.Complete() ? programFolder : "");
  if (version::WouldDowngrade(own, installed.entry, installed.converter) &&
      !pages.AskDefaultNo("Установлена более новая версия Quorlane: " +
                          version::Installed(installed.entry, installed.converter)->Text() +
                          ".\r\nЗаменить её более старой версией " + own.Text() + "?")) {
    notInstalled();
    return Outcome::kNewerInstalled;
  }
  if (folder.Complete() && !FreeProgramFiles(programFolder, pages, holders)) {
    notInstalled();
    return Outcome::kProgramsRunning;
  }

  // A damaged record is not obeyed, nor kept: this installation writes a whole one.
  {
    std::string recorded, dateText;
    if (ReadInstallRecord(recorded, dateText) && !TrustworthyRecord(recorded)) {
      install_log::Write(Event::kNote, "запись об установке повреждена (" + recorded + "): она пишется заново");
      DeleteUninstallEntry();
      DeleteInstallRecord(product::kVendorKey, product::kProductKey);
    }
  }
  bool wroteRecord = RegisterInstallation(programFolder, pages);
  bool unpacked = false;
  // No record may name a folder without its program, nor a status claim what did not happen.
  // An earlier installation's files, record and shortcut stay as they were.
  auto takeBack = [&] {
    if (wroteRecord && DeleteInstallRecord(product::kVendorKey, product::kProductKey))
      install_log::Write(Event::kUnregistered, kRecordKeyName);
    notInstalled();
  };
  // What a failed unpack left: the payload file, the program files where this run made the
  // folder (they can be nobody else's), and the folders this run made, once empty (the
  // payload's console may still have one open for a moment).
  auto clearFolder = [&] {
    folder.DeleteFileInside(product::kPayloadFile);
    if (folder.MadeProgramFolder())
      for (const char* name : product::kProgramFiles) folder.DeleteFileInside(name);
    folder.RemoveMadeFolders();
  };
  try {
    win::File payload;
    if (!PrepareProgramFolder(programFolder, pages, folder, &payload)) {
      const bool link = !folder.Link().empty();
      folder.RemoveMadeFolders();
      takeBack();
      return link ? Outcome::kLinkRefused : Outcome::kFolderUnusable;
    }
    if (folder.MadeProgramFolder()) install_log::Write(Event::kMade, programFolder);
    install_log::Write(Event::kWritten, paths::Join(programFolder, product::kPayloadFile));
    std::vector<bool> existed;
    for (const char* name : product::kProgramFiles) existed.push_back(folder.HasFileInside(name));
    Pause(kBeforePayloadMs);
    pages.SetStatus("Подождите немного...");
    if (!RunPayload(folder, pages, &payload, beforePayloadStart)) {
      clearFolder();
      takeBack();
      return Outcome::kUnpackFailed;
    }
    unpacked = true;
    for (size_t i = 0; i < product::kProgramFiles.size(); ++i)
      install_log::Write(existed[i] ? Event::kReplaced : Event::kWritten, paths::Join(programFolder, product::kProgramFiles[i]));
    DeleteProgramFile(folder, pages, product::kPayloadFile);
    if (!folder.HasFileInside(product::kPayloadFile))
      install_log::Write(Event::kDeleted, paths::Join(programFolder, product::kPayloadFile));
    // What this run wrote, as it wrote it: a removal deletes these files only while they are so.
    std::vector<written_files::File> written;
    for (const char* name : product::kProgramFiles)
      if (const auto digest = folder.DigestInside(name)) written.push_back({name, Digest(*digest)});
    const bool uninstallerWritten = WriteUninstaller(folder, programFolder, pages, written);
    if (uninstallerWritten) install_log::Write(Event::kWritten, paths::Join(programFolder, product::kUninstaller));
    // Written once the program is there: a failed installation leaves earlier shortcuts alone.
    // Without a desktop folder there is nowhere sensible for the link: it is left out.
    const std::string converter = paths::Join(programFolder, product::kProgramFiles[0]);
    const std::string desktopLink = DesktopShortcut(pages), startMenuLink = StartMenuShortcut(pages);
    auto logged = [](const std::string& link, bool saved) {
      install_log::Write(saved ? Event::kWritten : Event::kFailed, saved ? link : "ярлык не записан: " + link);
    };
    if (!desktopLink.empty()) {
      const std::string program = paths::Join(programFolder, product::kDesktopShortcutTarget);
      logged(desktopLink, CreateShortcut(program, desktopLink, programFolder, product::kDesktopShortcutArguments, program, 0));
    }
    if (!startMenuLink.empty())
      logged(startMenuLink,
             CreateShortcut(converter, startMenuLink, programFolder, "", converter, 0, product::kShortcutDescription));
    // The entry lists the recorded installation only: one that went without registration has
    // nothing for its uninstaller to remove, and a record naming another folder keeps its entry.
    Outcome outcome = Outcome::kDone;
    std::string recorded, dateText;
    if (!ReadInstallRecord(recorded, dateText)) {
      outcome = Outcome::kNotRegistered;
    } else if (SameFolder(recorded, programFolder)) {
      if (!uninstallerWritten) {
        outcome = Outcome::kNotRegistered;
      } else if (!WriteRecordedFiles(written) || !WriteUninstallEntry(recorded, ProgramSizeKiB(folder))) {
        pages.ShowMessage("Программа не внесена в список установленных программ Windows.\r\n"
                          "Удалить её можно, запустив установщик ещё раз.");
        outcome = Outcome::kNotRegistered;
      } else {
        install_log::Write(Event::kRegistered, kEntryName);
      }
    }
    pages.SetStatusFontSize(kStatusPoints);
    pages.SetStatus("Установка закончена");
    return outcome;
  } catch (...) {
    // The error itself reaches the user through the application's report. Once the program is
    // unpacked, it and its record stay.
    if (!unpacked) {
      clearFolder();
      takeBack();
    }
    throw;
  }
}

Outcome Remove(const std::string& recordedFolder, Pages& pages, FileHolders& holders) {
  // A record that names no folder the program could be in is damaged: obeying it could delete
  // files of the Windows folder, a drive's root or anybody's folder.
  const folder_place::Check place = CheckFolderPath(recordedFolder);
  if (!place.Ok()) {
    pages.ShowMessage("Папка программы указана неверно: \"" + recordedFolder + "\"\r\n" +
                      PathRefusal(place, recordedFolder) + "\r\nЗапись об установке повреждена. Ничего не удалено.");
    return Outcome::kRecordDamaged;
  }
  const std::string& programFolder = place.folder;
  HeldFolder folder;
  HeldFolder::Outcome outcome = folder.Hold(programFolder);
  if (outcome == HeldFolder::Outcome::Link) {
    pages.ShowMessage(LinkRefusal(folder.Link()));
    return Outcome::kLinkRefused;
  }
  if (outcome == HeldFolder::Outcome::Failed) {
    pages.ShowMessage("Папку программы не удалось открыть:\r\n" + programFolder + "\r\n" +
                      win::ErrorText(folder.Error()) + "\r\nНичего не удалено.");
    return Outcome::kFolderUnusable;
  }
  const std::string refusal = RightsRefusal(folder.Chain(), folder.Complete(), programFolder);
  if (!refusal.empty()) {
    pages.ShowMessage(refusal + "\r\nЗапись об установке не годится для удаления. Ничего не удалено.");
    return Outcome::kRecordDamaged;
  }
  if (folder.Complete() && !FreeProgramFiles(programFolder, pages, holders)) return Outcome::kProgramsRunning;
  // Only what is still as this installation wrote it is deleted; what the user changed stays.
  // Without a list (an installation of before), every program file is the program's.
  const RecordedFiles written = ReadRecordedFiles();
  const bool listed = written.state != RecordedFiles::State::Absent;
  std::vector<std::string> changed;
  auto keepsChanged = [&](const std::string& name) {
    if (!listed || !folder.HasFileInside(name) || WrittenByUs(folder, written, name)) return false;
    changed.push_back(name);
    install_log::Write(Event::kNote, "изменён после установки и оставлен: " + paths::Join(programFolder, name));
    return true;
  };
  // What could not be deleted keeps the record, the entry and the shortcuts, so that a later
  // removal finishes the work.
  std::string kept;
  for (const char* name : product::kProgramFiles) {
    if (!folder.Complete() || keepsChanged(name)) continue;
    const bool existed = folder.HasFileInside(name);
    if (!folder.DeleteFileInside(name))
      kept += std::string(name) + ": " + win::ErrorText(GetLastError()) + "\r\n";
    else if (existed)
      install_log::Write(Event::kDeleted, paths::Join(programFolder, name));
  }
  if (!kept.empty()) {
    pages.ShowProgramFiles(ListFiles(programFolder));
    Pause(kFilesSeenMs);
    pages.ShowMessage("Не удалось удалить файлы программы:\r\n" + kept +
                      "Закройте Quorlane, если она запущена, и удалите программу ещё раз.");
    return Outcome::kFilesLeft;
  }
  bool restartNeeded = false;
  const std::string uninstaller = paths::Join(programFolder, product::kUninstaller);
  if (folder.Complete() && !keepsChanged(product::kUninstaller)) {
    if (!folder.DeleteFileInside(product::kUninstaller)) {
      restartNeeded = !MoveRunningUninstallerAway(folder, programFolder);
      install_log::Write(Event::kNote, restartNeeded ? "удаляется после перезагрузки: " + uninstaller
                                                     : "перенесён во временную папку и удаляется после перезагрузки: " + uninstaller);
    } else {
      install_log::Write(Event::kDeleted, uninstaller);
    }
  }
  pages.ShowProgramFiles(ListFiles(programFolder));
  Pause(kFilesSeenMs);
  bool shortcutsGone = true;
  for (const std::string& link : {DesktopShortcut(pages), OwnDesktopShortcut(pages), StartMenuShortcut(pages)}) {
    if (link.empty()) continue;
    const bool existed = FileExists(link);
    if (!DeleteRetrying(link))
      shortcutsGone = false;
    else if (existed)
      install_log::Write(Event::kDeleted, link);
  }
  if (!changed.empty())
    pages.ShowMessage("Эти файлы программы изменены после установки, и они оставлены в папке\r\n" + programFolder +
                      ":\r\n" + Listed(changed));
  else if (restartNeeded)
    pages.ShowMessage("Файл " + std::string(product::kUninstaller) + " и папка программы будут удалены после перезагрузки:\r\n" +
                      programFolder);
  else if (!folder.RemoveProgramFolder())
    pages.ShowMessage(
        "Удаление неполное: возможно, у Вас нет прав администратора\r\nили в папке остались Ваши файлы");
  else
    install_log::Write(Event::kDeleted, programFolder);
  if (!DeleteUninstallEntry()) {
    pages.ShowMessage("Запись Quorlane в списке установленных программ Windows не удалось удалить.");
    return Outcome::kNotRegistered;
  }
  install_log::Write(Event::kUnregistered, kEntryName);
  if (!DeleteInstallRecord(product::kVendorKey, product::kProductKey)) return Outcome::kNotRegistered;
  install_log::Write(Event::kUnregistered, kRecordKeyName);
  pages.ShowMessage(shortcutsGone ? "Программа удалена из реестра." : "Программа удалена из реестра.\r\nУдалите ярлык");
  return restartNeeded ? Outcome::kRestartNeeded : Outcome::kDone;
}

}  // namespace

Outcome InstallProgram(const std::string& programFolder, Pages& pages, const BeforePayloadStart& beforePayloadStart,
                       FileHolders& holders) {
  LoggedPages logged(pages);
  install_log::Write(Event::kNote, "установка Quorlane " QUORLANE_VERSION " в " + programFolder);
  try {
    return Logged(Install(programFolder, logged, beforePayloadStart, holders));
  } catch (const std::exception& e) {
    install_log::Write(Event::kFailed, e.what());
    throw;
  }
}

Outcome RemoveProgram(const std::string& programFolder, Pages& pages, FileHolders& holders) {
  LoggedPages logged(pages);
  install_log::Write(Event::kNote, "удаление Quorlane из " + programFolder);
  try {
    return Logged(Remove(programFolder, logged, holders));
  } catch (const std::exception& e) {
    install_log::Write(Event::kFailed, e.what());
    throw;
  }
}

}  // namespace install
