#include "Install.h"

#include "InstallRecord.h"
#include "InstallSteps.h"
#include "Text.h"
#include "UnMain1.h"

namespace {

const char kNotInstalled[] = " Установка не выполнена";

// A drive's full path (C:\...) or a network path (\\server\share...). Anything else would be
// taken relative to the current folder or drive, far from the program folder.
bool IsFullPath(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
  return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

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
  if (install::FileExists(path) && !DeleteFileW(win::Wide(path).c_str())) pages.ShowMessage("Not delete");
}

bool PrepareTargetFolder(InstallerPages& pages) {
  if (!IsFullPath(TargetDir) || !install::MakeFolders(TargetDir)) {
    pages.ShowMessage("Не удалось создать папку:\r\n" + TargetDir);
    return false;
  }
  // Always written afresh from our own resource: a file of that name found in the folder could
  // be anybody's program, and it would run with the installer's rights.
  SetFileAttributesW(win::Wide(TargetDir + "\\ARXIV.EXE").c_str(), FILE_ATTRIBUTE_NORMAL);
  install::ExtractResourceToFile("EXEFILE", "ARXIV", TargetDir + "\\ARXIV.EXE");
  for (const char* name : ProgramFiles) DeleteProgramFile(pages, name);
  return true;
}

bool RunPayload(InstallerPages& pages) {
  install::ProcessResult run =
      install::RunAndWait(TargetDir + "\\arxiv.exe", TargetDir, PayloadTimeoutMs);
  if (!run.started) {
    pages.ShowMessage("CreateProcess = false");
    return false;
  }
  if (!run.finished) {
    pages.ShowMessage("Распаковка файлов программы не закончилась за " +
                      std::to_string(PayloadTimeoutMs / 1000) + " секунд.");
    return false;
  }
  if (run.exitCode != 0) {
    pages.ShowMessage("Распаковка файлов программы не удалась (код " + std::to_string(run.exitCode) +
                      ").");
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
  bool wroteRecord = RegisterInstallation(pages);
  auto notInstalled = [&] {
    // No record may name a folder without its program, nor a status claim what did not happen.
    if (wroteRecord) DeleteInstallRecord(VendorKey, ProductKey);
    pages.SetStatusFontSize(11);
    pages.SetStatus(kNotInstalled);
  };
  try {
    if (!PrepareTargetFolder(pages)) {
      notInstalled();
      return;
    }
    Sleep(200);
    // Without a desktop folder there is nowhere sensible for the link: it is left out.
    std::string desktop = install::GetSpecialFolderPath(pages.Owner(), 0);
    if (!desktop.empty()) {
      std::string program = TargetDir + "\\QUORLANE.EXE";
      install::CreateShortcut(program, desktop + "QUORLANE.lnk", TargetDir, "/H", program, 0);
    }
    DeleteProgramFile(pages, "QUORLANE.EXE");
    DeleteProgramFile(pages, "QUORLANE.HLP");
    DeleteProgramFile(pages, "test1.txt");
    pages.SetStatus("Подождите немного...");
    bool unpacked = RunPayload(pages);
    DeleteProgramFile(pages, "arxiv.exe");
    pages.SetStatusFontSize(11);
    pages.SetStatus(unpacked ? "Установка закончена" : kNotInstalled);
  } catch (...) {
    // The error itself reaches the user through the application's report.
    DeleteFileW(win::Wide(TargetDir + "\\arxiv.exe").c_str());
    notInstalled();
    throw;
  }
}

void RemoveProgram(InstallerPages& pages) {
  if (!IsFullPath(TargetDir)) {  // an empty folder from a damaged record would mean a drive's root
    pages.ShowMessage("Папка программы указана неверно: \"" + TargetDir + "\"\r\nНичего не удалено.");
    return;
  }
  for (const char* name : ProgramFiles) DeleteProgramFile(pages, name);
  pages.ListTargetFolder();
  Sleep(500);
  if (!RemoveDirectoryW(win::Wide(TargetDir).c_str()))
    pages.ShowMessage(
        "Удаление неполное: возможно, у Вас нет прав администратора\r\nили в папке остались Ваши файлы");
  if (DeleteInstallRecord(VendorKey, ProductKey))
    pages.ShowMessage("Программа удалена из реестра.\r\nУдалите ярлык");
}
