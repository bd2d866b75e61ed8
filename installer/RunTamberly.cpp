#include "installer/RunTamberly.h"

#include "installer/CommandLine.h"
#include "installer/Handover.h"
#include "installer/InstallLog.h"
#include "installer/InstallerMessages.h"
#include "installer/InstallSteps.h"
#include "installer/OneInstaller.h"
#include "installer/Silent.h"
#include "installer/pages/Wizard.h"
#include "win32/Dialogs.h"
#include "win32/FileSystem.h"
#include "win32/Handles.h"
#include "win32/Text.h"

#include <windows.h>
#include <objbase.h>

#include <exception>
#include <memory>
#include <utility>

namespace {

// Message boxes carry the program file's name without its extension.
std::string ProgramName() {
  std::string name = win::Application::ExeName();
  name.erase(0, name.find_last_of("\\/") + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Elevated, the installer must take no DLL from its own folder (a Downloads folder, often): DLLs
// loaded from now on come from System32. Windows 7 without its loader update lacks the call.
void LoadDllsFromSystem32Only() {
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  const auto set = reinterpret_cast<SetDirectories>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (set) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// Before any other code of this program runs: from its first moment nobody may rename or
// replace the file that it was started from, which its uninstaller is copied from.
__attribute__((constructor(101))) void HoldOwnProgramFirst() { install::HoldOwnProgram(); }

}  // namespace

namespace {

int RunWizard(win::Application& application, const tamberly::Command& command,
              install::BeforePayloadStart beforePayloadStart) {
  std::unique_ptr<Wizard> wizard;
  try {
    application.MakeTaskbarWindow();  // one button, whichever page is up
    wizard = std::make_unique<Wizard>(application, std::move(beforePayloadStart));
  } catch (const std::exception& e) {
    // Without its pages the installer could only wait for ever: say why and end.
    wizard.reset();
    win::ShowMessage(nullptr, e.what(), application.Title(), MB_OK | MB_ICONERROR);
    return 1;
  }
  const bool installedPage = command.mode == tamberly::Command::Mode::WizardInstalled;
  return application.Run(installedPage ? wizard->InstalledFirstPage() : wizard->FirstPage());
}

}  // namespace

int RunTamberly(install::BeforePayloadStart beforePayloadStart) {
  LoadDllsFromSystem32Only();
  const tamberly::Command command = tamberly::ParseCommandLine(win::Utf8(GetCommandLineW()));
  win::ComApartment com;  // the shortcuts are made by shell objects on this thread
  win::Application application(installer_messages::kLayerTexts);
  application.SetTitle(ProgramName());
  if (command.mode == tamberly::Command::Mode::Invalid || command.mode == tamberly::Command::Mode::Help) {
    const bool help = command.mode == tamberly::Command::Mode::Help;
    if (!command.quiet)
      win::ShowMessage(nullptr, tamberly::UsageText(), application.Title(), MB_OK | (help ? MB_ICONINFORMATION : MB_ICONERROR));
    return static_cast<int>(help ? tamberly::ExitCode::kDone : tamberly::ExitCode::kBadArguments);
  }
  const bool silent = command.mode == tamberly::Command::Mode::SilentInstall ||
                      command.mode == tamberly::Command::Mode::SilentRemove;

  std::unique_ptr<install::HandedOver> handedOver;
  if (command.handedOver) {
    handedOver = std::make_unique<install::HandedOver>(command);
    if (!handedOver->Valid()) {
      handedOver.reset();
      return static_cast<int>(tamberly::ExitCode::kBadArguments);
    }
    // The wizard's original ends at once; a silent one waits for the result, and its file is
    // moved out of the way meanwhile.
    if (!command.quiet) handedOver->WaitForOriginal(30000);
  }
  auto finish = [&](int code) {
    install_log::Write(install_log::Event::kEnded, silent ? tamberly::ExitCodeText(code) : "мастер закрыт", code);
    install_log::Close();
    if (handedOver) handedOver->Report(code);
    return code;
  };
  // The log comes first: a run that could not say afterwards what it did does nothing.
  if (!command.log.empty()) {
    const std::string error = install_log::Open(command.log, command.handedOver);
    if (!error.empty()) {
      if (!command.quiet) win::ShowMessage(nullptr, error + "\r\nНичего не сделано.", application.Title(), MB_OK | MB_ICONERROR);
      return finish(static_cast<int>(tamberly::ExitCode::kLogUnwritable));
    }
    install_log::Write(install_log::Event::kStarted, "Tamberly " QUORLANE_VERSION " " + win::Utf8(win::OwnProgramPath()) +
                                                         (command.arguments.empty() ? "" : " " + command.arguments));
  }
  if (!command.handedOver && install::RunsFromProgramFolder()) {
    install_log::Write(install_log::Event::kNote, "передаёт работу своей копии во временной папке");
    install_log::Close();  // the copy continues it
    return install::HandOver(command);
  }
  // One at a time on the whole machine: a second one changes nothing, and from the wizard shows the first.
  install::OneInstaller one;
  if (!one.Take()) {
    install_log::Write(install_log::Event::kRefused, "уже работает другой установщик Tamberly",
                       static_cast<int>(tamberly::ExitCode::kInstallInProgress));
    if (!silent) install::BringRunningInstallerToFront(application.Title());
    return finish(static_cast<int>(tamberly::ExitCode::kInstallInProgress));
  }
  return finish(silent ? install::RunSilent(command, beforePayloadStart)
                       : RunWizard(application, command, std::move(beforePayloadStart)));
}
