#include "Install.h"

#include "InstallRecord.h"
#include "InstallSteps.h"
#include "PayloadCodes.h"
#include "Text.h"
#include "WelcomePage.h"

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

#ifdef INSTALL_TEST_PAUSE_BEFORE_START
// A test build stops here, with the payload file written and held, until the test has tried
// what another user's program could try, and lets it go on.
void TestPauseBeforeStart() {
  win::Kernel written(CreateEventW(nullptr, TRUE, FALSE, L"Local\\TamberlyTestPayloadWritten"));
  win::Kernel go(CreateEventW(nullptr, TRUE, FALSE, L"Local\\TamberlyTestStartPayload"));
  SetEvent(written.Get());
  install::WaitAnswering(go.Get(), 60000);
}
#endif

}  // namespace

bool RegisterInstallation(InstallerPages& pages, const win::KeyOpener& open) {
  pages.SetStatusFontSize(11);
  std::string path, dateText;
  if (ReadInstallRecord(path, dateText, open)) {
    pages.SetStatus(" -> " + path + " " + dateText);
    return false;
  }
  int code = WriteInstallPath(TargetDir, open);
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
    DeleteInstallRecord(VendorKey, ProductKey, open);
  }
  pages.SetStatus(code == 1 ? " Инсталляция выполнена успешно. Однако, подождите немного..."
                            : " Инсталляция выполнена успешно, но без регистрации");
  return code == 1;
}

void DeleteProgramFile(InstallerPages& pages, const std::string& name) {
  std::string path = TargetDir + "\\" + name;
  if (install::FileExists(path) && !install::DeleteRetrying(path)) pages.ShowMessage("Not delete");
}

bool PrepareTargetFolder(InstallerPages& pages, win::File* payload) {
  if (!IsFullPath(TargetDir) || !install::MakeFolders(TargetDir)) {
    pages.ShowMessage("Не удалось создать папку:\r\n" + TargetDir);
    return false;
  }
  // Always written afresh from our own resource: a file of that name found in the folder could
  // be anybody's program, and it would run with the installer's rights.
  const std::string file = TargetDir + "\\ARXIV.EXE";
  install::ExtractResourceToFile("EXEFILE", "ARXIV", file);
  // From now until it has started, nobody else may change, rename or delete it.
  if (payload) *payload = install::HoldFile(file);
  for (const char* name : ProgramFiles) DeleteProgramFile(pages, name);
  return true;
}

bool RunPayload(InstallerPages& pages, win::File* payload) {
  const std::string file = TargetDir + "\\arxiv.exe";
  win::File own;
  if (!payload || !*payload) {
    own = install::HoldFile(file);
    payload = &own;
  }
#ifdef INSTALL_TEST_PAUSE_BEFORE_START
  TestPauseBeforeStart();
#endif
  // The folder may be writable by others: only the very bytes we wrote may run with our rights.
  if (!*payload || !install::HoldsExactly(payload->Get(), install::ResourceBytes("EXEFILE", "ARXIV"))) {
    payload->Reset();
    pages.ShowMessage("Файл распаковки ARXIV.EXE в папке программы был изменён или подменён,\r\n"
                      "поэтому он не запущен:\r\n" + TargetDir);
    return false;
  }
  install::ProcessResult run = install::RunAndWait(file, TargetDir, PayloadTimeoutMs, payload);
  if (!run.started) {
    pages.ShowMessage("CreateProcess = false");
    return false;
  }
  if (!run.finished) {
    // What it was writing when it was ended is of no use to anybody.
    install::RemovePayloadLeftovers(TargetDir, run.processId);
    pages.ShowMessage("Распаковка файлов программы не закончилась за " +
                      std::to_string(PayloadTimeoutMs / 1000) + " секунд.");
    return false;
  }
  if (run.exitCode != 0) {
    pages.ShowMessage(UnpackFailure(run.exitCode));
    return false;
  }
  for (const char* name : ProgramFiles) {
    if (!install::FileExists(TargetDir + "\\" + name)) {
      pages.ShowMessage(std::string("После распаковки в папке нет файла ") + name + ":\r\n" + TargetDir);
      return false;
    }
  }
  return true;
}

void InstallProgram(InstallerPages& pages) {
  if (install::Procedure::Running()) return;  // a click that got through while one runs
  install::Procedure procedure;
  const bool folderWasThere = install::FolderExists(TargetDir);
  bool wroteRecord = RegisterInstallation(pages);
  std::string link;  // the shortcut this run wrote
  // No record may name a folder without its program, no shortcut point at one, nor a status
  // claim what did not happen.
  auto takeBack = [&] {
    if (!link.empty()) install::DeleteRetrying(link);
    if (wroteRecord) DeleteInstallRecord(VendorKey, ProductKey);
    pages.SetStatusFontSize(11);
    pages.SetStatus(kNotInstalled);
  };
  // What a failed unpack left: part of the program, the payload file, and the folder if this
  // run made it and nothing else is in it now.
  auto clearFolder = [&] {
    for (const char* name : ProgramFiles) install::DeleteRetrying(TargetDir + "\\" + name);
    install::DeleteRetrying(TargetDir + "\\ARXIV.EXE");
    if (!folderWasThere) RemoveDirectoryW(win::Wide(TargetDir).c_str());
  };
  try {
    win::File payload;
    if (!PrepareTargetFolder(pages, &payload)) {
      takeBack();
      return;
    }
    install::Pause(200);
    // Without a desktop folder there is nowhere sensible for the link: it is left out.
    std::string desktop = install::GetSpecialFolderPath(pages.Owner(), 0);
    if (!desktop.empty()) {
      std::string program = TargetDir + "\\QUORLANE.EXE";
      if (install::CreateShortcut(program, desktop + "QUORLANE.lnk", TargetDir, "/H", program, 0))
        link = desktop + "QUORLANE.lnk";
    }
    DeleteProgramFile(pages, "QUORLANE.EXE");
    DeleteProgramFile(pages, "QUORLANE.HLP");
    DeleteProgramFile(pages, "test1.txt");
    pages.SetStatus("Подождите немного...");
    if (!RunPayload(pages, &payload)) {
      clearFolder();
      takeBack();
      return;
    }
    DeleteProgramFile(pages, "arxiv.exe");
    pages.SetStatusFontSize(11);
    pages.SetStatus("Установка закончена");
  } catch (...) {
    // The error itself reaches the user through the application's report.
    install::DeleteRetrying(TargetDir + "\\arxiv.exe");
    takeBack();
    throw;
  }
}

void RemoveProgram(InstallerPages& pages) {
  if (install::Procedure::Running()) return;
  install::Procedure procedure;
  if (!IsFullPath(TargetDir)) {  // an empty folder from a damaged record would mean a drive's root
    pages.ShowMessage("Папка программы указана неверно: \"" + TargetDir + "\"\r\nНичего не удалено.");
    return;
  }
  for (const char* name : ProgramFiles) DeleteProgramFile(pages, name);
  pages.ListTargetFolder();
  install::Pause(500);
  if (!install::RemoveFolderRetrying(TargetDir))
    pages.ShowMessage(
        "Удаление неполное: возможно, у Вас нет прав администратора\r\nили в папке остались Ваши файлы");
  if (DeleteInstallRecord(VendorKey, ProductKey))
    pages.ShowMessage("Программа удалена из реестра.\r\nУдалите ярлык");
}
