#include "installer/Install.h"

#include "installer/FolderRules.h"
#include "installer/InstallRecord.h"
#include "installer/InstallSteps.h"
#include "installer/ModalWait.h"
#include "installer/Product.h"
#include "installer/UninstallEntry.h"
#include "installer/payload/PayloadCodes.h"
#include "text/FileMessages.h"
#include "text/Paths.h"
#include "win32/Handles.h"
#include "win32/Text.h"

#include <shlobj.h>

#include <stdexcept>

namespace install {

namespace {

const char kNotInstalled[] = " Установка не выполнена";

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
    code = WriteInstallDate(open);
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
  HeldFolder::Outcome outcome =
      paths::IsFullPath(programFolder) ? folder.Hold(programFolder) : HeldFolder::Outcome::Failed;
  if (outcome == HeldFolder::Outcome::Held && folder.MakeMissing()) {
    // Always written afresh from our own resource: a file of that name found in the folder could
    // be anybody's program, and it would run with the installer's rights.
    const std::string file = paths::Join(programFolder, product::kPayloadFile);
    if (!folder.DeleteFileInside(product::kPayloadFile)) throw std::runtime_error(file_messages::UnableToCreate(file));
    ExtractResourceToFile(product::kPayloadResourceType, product::kPayloadResourceName, file);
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

bool RunPayload(const std::string& programFolder, Pages& pages, win::File* payload,
                const BeforePayloadStart& beforePayloadStart) {
  win::File own;
  if (!payload || !*payload) {
    own = HoldFile(paths::Join(programFolder, product::kPayloadFile));
    payload = &own;
  }
  if (beforePayloadStart) beforePayloadStart();
  const std::string changed = "Файл распаковки " + std::string(product::kPayloadFile) +
                              " в папке программы был изменён или подменён,\r\nпоэтому он не запущен:\r\n" + programFolder;
  // The folder may be writable by others: only the very bytes we wrote may run with our rights,
  // started by the name under which the file system knows the file we hold and read.
  const std::wstring held = *payload ? FinalPath(payload->Get()) : std::wstring();
  if (held.empty() || !HoldsExactly(payload->Get(), ResourceBytes(product::kPayloadResourceType, product::kPayloadResourceName))) {
    payload->Reset();
    pages.ShowMessage(changed);
    return false;
  }
  ProcessResult run = RunAndWait(win::Utf8(held), programFolder, PayloadTimeoutMs, payload);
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
    RemovePayloadLeftovers(programFolder, run.processId);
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
    if (!FileExists(paths::Join(programFolder, name))) {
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

// Files of the program's names that an earlier installation of ours did not put there: the
// folder is not the recorded one.
std::vector<std::string> ForeignProgramFiles(const std::string& programFolder) {
  std::string recorded, dateText;
  if (ReadInstallRecord(recorded, dateText) && SameFolder(recorded, programFolder)) return {};
  std::vector<std::string> found;
  for (const char* name : product::kProgramFiles)
    if (FileExists(paths::Join(programFolder, name))) found.push_back(name);
  if (FileExists(paths::Join(programFolder, product::kUninstaller))) found.push_back(product::kUninstaller);
  return found;
}

// What the program's files take on disk, in KiB rounded up, for the uninstall entry.
uint32_t ProgramSizeKiB(const std::string& programFolder) {
  uint64_t bytes = 0;
  auto add = [&](const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(win::Wide(paths::Join(programFolder, name)).c_str(), GetFileExInfoStandard, &data))
      bytes += (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  };
  for (const char* name : product::kProgramFiles) add(name);
  add(product::kUninstaller);
  return static_cast<uint32_t>((bytes + 1023) / 1024);
}

// This installer's copy in the program folder, made new (never written through what was there),
// which the uninstall entry starts. False (after its message) when it could not be written.
bool WriteUninstaller(const HeldFolder& folder, const std::string& programFolder, Pages& pages) {
  const std::string file = paths::Join(programFolder, product::kUninstaller);
  try {
    const std::string bytes = OwnProgramBytes();
    if (!folder.DeleteFileInside(product::kUninstaller)) throw std::runtime_error(file_messages::UnableToCreate(file));
    WriteNewFile(file, bytes);
    return true;
  } catch (const std::exception& e) {
    pages.ShowMessage(std::string(e.what()) + "\r\nПрограмму нельзя будет удалить из списка установленных программ.");
    return false;
  }
}

// The shortcuts' files, "" where the shell names no such folder.
std::string DesktopShortcut(Pages& pages) {
  const std::string desktop = GetSpecialFolderPath(pages.Owner(), 0);
  return desktop.empty() ? "" : desktop + product::kDesktopShortcut;
}
std::string StartMenuShortcut(Pages& pages) {
  const std::string programs = GetSpecialFolderPath(pages.Owner(), 1);
  return programs.empty() ? "" : programs + product::kStartMenuShortcut;
}

// Gets the running installer's copy out of the program folder: Windows deletes no running
// program's file, but lets it be moved on its volume, into a new private folder that goes at the
// next restart with it. Left for the next restart where it lies when even that is refused.
// False when something stays until then in the program folder.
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
  DeleteAtRestart(paths::Join(programFolder, product::kUninstaller));
  DeleteAtRestart(programFolder);  // once empty, then
  return false;
}

}  // namespace

Outcome InstallProgram(const std::string& programFolder, Pages& pages, const BeforePayloadStart& beforePayloadStart) {
  auto notInstalled = [&] {
    pages.SetStatusFontSize(kStatusPoints);
    pages.SetStatus(kNotInstalled);
  };
  // Before anything is written: a link on the way is refused, and files of the program's names
  // that are somebody's own are replaced only when the user says so.
  HeldFolder folder;
  if (paths::IsFullPath(programFolder) && folder.Hold(programFolder) == HeldFolder::Outcome::Link) {
    pages.ShowMessage(LinkRefusal(folder.Link()));
    notInstalled();
    return Outcome::kLinkRefused;
  }
  if (folder.Complete()) {
    std::vector<std::string> foreign = ForeignProgramFiles(programFolder);
    if (!foreign.empty()) {
      std::string names;
      for (const std::string& name : foreign) names += (names.empty() ? "" : ", ") + name;
      if (!pages.Ask("В папке\r\n" + programFolder + "\r\nуже есть файлы с именами файлов программы:\r\n" + names +
                     "\r\nИх оставила там не установка Quorlane. Заменить их?")) {
        notInstalled();
        return Outcome::kForeignFilesKept;
      }
    }
  }

  bool wroteRecord = RegisterInstallation(programFolder, pages);
  bool unpacked = false;
  // No record may name a folder without its program, nor a status claim what did not happen.
  // An earlier installation's files, record and shortcut stay as they were.
  auto takeBack = [&] {
    if (wroteRecord) DeleteInstallRecord(product::kVendorKey, product::kProductKey);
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
    Pause(kBeforePayloadMs);
    pages.SetStatus("Подождите немного...");
    if (!RunPayload(programFolder, pages, &payload, beforePayloadStart)) {
      clearFolder();
      takeBack();
      return Outcome::kUnpackFailed;
    }
    unpacked = true;
    DeleteProgramFile(folder, pages, product::kPayloadFile);
    const bool uninstallerWritten = WriteUninstaller(folder, programFolder, pages);
    // Written once the program is there: a failed installation leaves earlier shortcuts alone.
    // Without a desktop folder there is nowhere sensible for the link: it is left out.
    const std::string converter = paths::Join(programFolder, product::kProgramFiles[0]);
    const std::string desktopLink = DesktopShortcut(pages), startMenuLink = StartMenuShortcut(pages);
    if (!desktopLink.empty()) {
      const std::string program = paths::Join(programFolder, product::kDesktopShortcutTarget);
      CreateShortcut(program, desktopLink, programFolder, product::kDesktopShortcutArguments, program, 0);
    }
    if (!startMenuLink.empty())
      CreateShortcut(converter, startMenuLink, programFolder, "", converter, 0, product::kShortcutDescription);
    // The entry lists the recorded installation only: one that went without registration has
    // nothing for its uninstaller to remove, and a record naming another folder keeps its entry.
    Outcome outcome = Outcome::kDone;
    std::string recorded, dateText;
    if (!ReadInstallRecord(recorded, dateText)) {
      outcome = Outcome::kNotRegistered;
    } else if (SameFolder(recorded, programFolder)) {
      if (!uninstallerWritten) {
        outcome = Outcome::kNotRegistered;
      } else if (!WriteUninstallEntry(recorded, ProgramSizeKiB(programFolder))) {
        pages.ShowMessage("Программа не внесена в список установленных программ Windows.\r\n"
                          "Удалить её можно, запустив установщик ещё раз.");
        outcome = Outcome::kNotRegistered;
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

Outcome RemoveProgram(const std::string& programFolder, Pages& pages) {
  if (!paths::IsFullPath(programFolder)) {  // an empty folder from a damaged record would mean a drive's root
    pages.ShowMessage("Папка программы указана неверно: \"" + programFolder + "\"\r\nНичего не удалено.");
    return Outcome::kFolderUnusable;
  }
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
  // What could not be deleted keeps the record, the entry and the shortcuts, so that a later
  // removal finishes the work.
  std::string kept;
  for (const char* name : product::kProgramFiles)
    if (folder.Complete() && !folder.DeleteFileInside(name))
      kept += std::string(name) + ": " + win::ErrorText(GetLastError()) + "\r\n";
  if (!kept.empty()) {
    pages.ShowProgramFiles(ListFiles(programFolder));
    Pause(kFilesSeenMs);
    pages.ShowMessage("Не удалось удалить файлы программы:\r\n" + kept +
                      "Закройте Quorlane, если она запущена, и удалите программу ещё раз.");
    return Outcome::kFilesLeft;
  }
  bool restartNeeded = false;
  if (folder.Complete() && !folder.DeleteFileInside(product::kUninstaller))
    restartNeeded = !MoveRunningUninstallerAway(folder, programFolder);
  pages.ShowProgramFiles(ListFiles(programFolder));
  Pause(kFilesSeenMs);
  bool shortcutsGone = true;
  for (const std::string& link : {DesktopShortcut(pages), StartMenuShortcut(pages)})
    if (!link.empty() && !DeleteRetrying(link)) shortcutsGone = false;
  if (restartNeeded)
    pages.ShowMessage("Файл " + std::string(product::kUninstaller) + " и папка программы будут удалены после перезагрузки:\r\n" +
                      programFolder);
  else if (!folder.RemoveProgramFolder())
    pages.ShowMessage(
        "Удаление неполное: возможно, у Вас нет прав администратора\r\nили в папке остались Ваши файлы");
  if (!DeleteUninstallEntry()) {
    pages.ShowMessage("Запись Quorlane в списке установленных программ Windows не удалось удалить.");
    return Outcome::kNotRegistered;
  }
  if (!DeleteInstallRecord(product::kVendorKey, product::kProductKey)) return Outcome::kNotRegistered;
  pages.ShowMessage(shortcutsGone ? "Программа удалена из реестра." : "Программа удалена из реестра.\r\nУдалите ярлык");
  return restartNeeded ? Outcome::kRestartNeeded : Outcome::kDone;
}

}  // namespace install
