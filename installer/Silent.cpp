#include "installer/Silent.h"

#include "installer/InstallLog.h"
#include "installer/InstallRecord.h"

#include <exception>

namespace install {

namespace {

class QuietPages : public Pages {
 public:
  explicit QuietPages(bool closeApplications) : closeApplications_(closeApplications) {}
  HWND Owner() override { return nullptr; }
  void SetStatusFontSize(int) override {}
  void SetStatus(const std::string&) override {}
  void ShowMessage(const std::string&) override {}
  // Nobody is there to say Yes: what asks for a Yes is not done.
  bool Ask(const std::string&) override { return false; }
  bool Quiet() const override { return true; }
  bool CloseApplications() const override { return closeApplications_; }
  void ShowProgramFiles(const std::vector<std::string>&) override {}

 private:
  bool closeApplications_;
};

Outcome Install(const tamberly::Command& command, Pages& pages, const BeforePayloadStart& beforePayloadStart) {
  std::string folder = command.folder, recorded, dateText;
  // Installed already: again into the recorded folder, and into no other. A record that names no
  // folder the program could be in is damaged: the installation is made anew (into /D= or the
  // default), and writes a whole record and entry in its place.
  if (ReadInstallRecord(recorded, dateText) && TrustworthyRecord(recorded)) {
    if (!folder.empty() && !SameFolder(folder, recorded)) {
      install_log::Write(install_log::Event::kRefused, "Quorlane установлена в " + recorded + ", а /D= называет " + folder,
                         static_cast<int>(Outcome::kOtherFolderRecorded));
      return Outcome::kOtherFolderRecorded;
    }
    folder = recorded;
  }
  if (folder.empty()) folder = DefaultProgramFolder();
  if (folder.empty()) return Outcome::kFolderUnusable;
  return InstallProgram(folder, pages, beforePayloadStart);
}

Outcome Remove(Pages& pages) {
  std::string recorded, dateText;
  if (!ReadInstallRecord(recorded, dateText)) return Outcome::kNotInstalled;
  return RemoveProgram(recorded, pages);
}

}  // namespace

int RunSilent(const tamberly::Command& command, const BeforePayloadStart& beforePayloadStart) {
  QuietPages pages(command.closeApplications);
  Outcome outcome = Outcome::kBadArguments;
  try {
    if (command.mode == tamberly::Command::Mode::SilentInstall)
      outcome = Install(command, pages, beforePayloadStart);
    else if (command.mode == tamberly::Command::Mode::SilentRemove)
      outcome = Remove(pages);
  } catch (const std::exception& e) {
    install_log::Write(install_log::Event::kFailed, e.what(), static_cast<int>(Outcome::kFailed));
    outcome = Outcome::kFailed;  // a damaged record, a full disk: the procedure took back what it could
  }
  return static_cast<int>(outcome);
}

}  // namespace install
