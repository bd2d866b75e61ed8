#include "Install.h"

#include "InstallRecord.h"
#include "InstallSteps.h"
#include "ModalWait.h"
#include "PayloadCodes.h"
#include "Product.h"
#include "Text.h"

namespace install {

namespace {

const char kNotInstalled[] = " Установка не выполнена";

// A drive's full path (C:\...) or a network path (\\server\share...). Anything else would be
// taken relative to the current folder or drive, far from the program folder.
bool IsFullPath(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
  return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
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


}  // namespace

bool RegisterInstallation(const std::string& programFolder, Pages& pages, const win::KeyOpener& open) {
  pages.SetStatusFontSize(11);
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

void DeleteProgramFile(const std::string& programFolder, Pages& pages, const std::string& name) {
  const std::string path = programFolder + "\\" + name;
  if (FileExists(path) && !DeleteRetrying(path)) pages.ShowMessage("Not delete");
}

bool PrepareProgramFolder(const std::string& programFolder, Pages& pages, win::File* payload) {
  if (!IsFullPath(programFolder) || !MakeFolders(programFolder)) {
    pages.ShowMessage("Не удалось создать папку:\r\n" + programFolder);
    return false;
  }
  // Always written afresh from our own resource: a file of that name found in the folder could
  // be anybody's program, and it would run with the installer's rights.
  const std::string file = programFolder + "\\ARXIV.EXE";
  ExtractResourceToFile("EXEFILE", "ARXIV", file);
  // From now until it has started, nobody else may change, rename or delete it.
  if (payload) *payload = HoldFile(file);
  for (const char* name : product::kProgramFiles) DeleteProgramFile(programFolder, pages, name);
  return true;
}

bool RunPayload(const std::string& programFolder, Pages& pages, win::File* payload,
                const BeforePayloadStart& beforePayloadStart) {
  const std::string file = programFolder + "\\arxiv.exe";
  win::File own;
  if (!payload || !*payload) {
    own = HoldFile(file);
    payload = &own;
  }
  if (beforePayloadStart) beforePayloadStart();
  // The folder may be writable by others: only the very bytes we wrote may run with our rights.
  if (!*payload || !HoldsExactly(payload->Get(), ResourceBytes("EXEFILE", "ARXIV"))) {
    payload->Reset();
    pages.ShowMessage("Файл распаковки ARXIV.EXE в папке программы был изменён или подменён,\r\n"
                      "поэтому он не запущен:\r\n" + programFolder);
    return false;
  }
  ProcessResult run = RunAndWait(file, programFolder, PayloadTimeoutMs, payload);
  if (!run.started) {
    pages.ShowMessage("CreateProcess = false");
    return false;
  }
  if (!run.finished) {
    // What it was writing when it was ended is of no use to anybody.
    RemovePayloadLeftovers(programFolder, run.processId);
    pages.ShowMessage("Распаковка файлов программы не закончилась за " +
                      std::to_string(PayloadTimeoutMs / 1000) + " секунд.");
    return false;
  }
  if (run.exitCode != 0) {
    pages.ShowMessage(UnpackFailure(run.exitCode));
    return false;
  }
  for (const char* name : product::kProgramFiles) {
    if (!FileExists(programFolder + "\\" + name)) {
      pages.ShowMessage(std::string("После распаковки в папке нет файла ") + name + ":\r\n" + programFolder);
      return false;
    }
  }
  return true;
}

void InstallProgram(const std::string& programFolder, Pages& pages, const BeforePayloadStart& beforePayloadStart) {
  const bool folderWasThere = FolderExists(programFolder);
  bool wroteRecord = RegisterInstallation(programFolder, pages);
  std::string link;  // the shortcut this run wrote
  // No record may name a folder without its program, no shortcut point at one, nor a status
  // claim what did not happen.
  auto takeBack = [&] {
    if (!link.empty()) DeleteRetrying(link);
    if (wroteRecord) DeleteInstallRecord(product::kVendorKey, product::kProductKey);
    pages.SetStatusFontSize(11);
    pages.SetStatus(kNotInstalled);
  };
  // A folder that this run made and that holds nothing now goes too (the payload's console may
  // still have it open for a moment); one that was there before stays, whatever it holds.
  auto removeMadeFolder = [&] {
    if (!folderWasThere) RemoveFolderRetrying(programFolder);
  };
  // What a failed unpack left: part of the program and the payload file.
  auto clearFolder = [&] {
    for (const char* name : product::kProgramFiles) DeleteRetrying(programFolder + "\\" + name);
    DeleteRetrying(programFolder + "\\ARXIV.EXE");
    removeMadeFolder();
  };
  try {
    win::File payload;
    if (!PrepareProgramFolder(programFolder, pages, &payload)) {
      takeBack();
      return;
    }
    Pause(200);
    // Without a desktop folder there is nowhere sensible for the link: it is left out.
    std::string desktop = GetSpecialFolderPath(pages.Owner(), 0);
    if (!desktop.empty()) {
      std::string program = programFolder + "\\QUORLANE.EXE";
      if (CreateShortcut(program, desktop + "QUORLANE.lnk", programFolder, "/H", program, 0))
        link = desktop + "QUORLANE.lnk";
    }
    DeleteProgramFile(programFolder, pages, "QUORLANE.EXE");
    DeleteProgramFile(programFolder, pages, "QUORLANE.HLP");
    DeleteProgramFile(programFolder, pages, "test1.txt");
    pages.SetStatus("Подождите немного...");
    if (!RunPayload(programFolder, pages, &payload, beforePayloadStart)) {
      clearFolder();
      takeBack();
      return;
    }
    DeleteProgramFile(programFolder, pages, "arxiv.exe");
    pages.SetStatusFontSize(11);
    pages.SetStatus("Установка закончена");
  } catch (...) {
    // The error itself reaches the user through the application's report.
    DeleteRetrying(programFolder + "\\arxiv.exe");
    removeMadeFolder();
    takeBack();
    throw;
  }
}

void RemoveProgram(const std::string& programFolder, Pages& pages) {
  if (!IsFullPath(programFolder)) {  // an empty folder from a damaged record would mean a drive's root
    pages.ShowMessage("Папка программы указана неверно: \"" + programFolder + "\"\r\nНичего не удалено.");
    return;
  }
  for (const char* name : product::kProgramFiles) DeleteProgramFile(programFolder, pages, name);
  pages.ShowProgramFiles(ListFiles(programFolder));
  Pause(500);
  if (!RemoveFolderRetrying(programFolder))
    pages.ShowMessage(
        "Удаление неполное: возможно, у Вас нет прав администратора\r\nили в папке остались Ваши файлы");
  if (DeleteInstallRecord(product::kVendorKey, product::kProductKey))
    pages.ShowMessage("Программа удалена из реестра.\r\nУдалите ярлык");
}

}  // namespace install
