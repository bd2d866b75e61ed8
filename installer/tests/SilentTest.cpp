// The real Tamberly.exe started as an administrator's script or Apps & features starts it: /S
// installs and /S /remove removes with no window, each ending with its documented exit code, and
// the uninstall entry's commands, run as Windows runs them, remove the program or open the page
// that offers to remove it.
#include "installer/InstallRecord.h"
#include "installer/InstallSteps.h"
#include "installer/Product.h"
#include "installer/tests/Installed.h"
#include "installer/tests/PagesFixture.h"
#include "tests/driver/Scratch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace pages_test {
namespace {

// The exit codes as the README's table documents them.
constexpr DWORD kDone = 0, kBadArguments = 2, kOtherFolderRecorded = 3, kLinkRefused = 4, kNotInstalled = 10,
                kLogUnwritable = 18, kNewerInstalled = 19, kInstallInProgress = 1618;

bool AnyWindowOf(DWORD pid) {
  struct Search {
    DWORD pid;
    bool found;
  } search{pid, false};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->pid && IsWindowVisible(window)) s->found = true;
        return !s->found;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// What a run ended with, and whether it showed any window on the way.
struct Ended {
  DWORD code = STILL_ACTIVE;
  bool showedAWindow = false;
};

Ended Follow(HANDLE process, DWORD pid) {
  Ended run;
  const ULONGLONG start = GetTickCount64();
  while (WaitForSingleObject(process, 5) == WAIT_TIMEOUT) {
    run.showedAWindow = run.showedAWindow || AnyWindowOf(pid);
    if (GetTickCount64() - start > 120000) return run;  // a bound for a failure
  }
  GetExitCodeProcess(process, &run.code);
  return run;
}

// A command line started as Windows starts an entry's command: the whole text as the command line.
Ended RunCommandLine(const std::string& commandLine, const std::string& folder) {
  std::wstring line = win::Wide(commandLine);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const std::wstring current = win::Wide(folder);
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, current.c_str(), &startup, &info))
    return {};
  win::Kernel process(info.hProcess), thread(info.hThread);
  return Follow(process.Get(), info.dwProcessId);
}

std::vector<std::string> InstalledFiles() {
  std::vector<std::string> names(product::kProgramFiles.begin(), product::kProgramFiles.end());
  names.push_back("Tamberly.exe");
  std::sort(names.begin(), names.end());
  return names;
}

// The files that Windows is to delete at the next restart, as MoveFileEx records them.
std::vector<std::string> DeletedAtRestart() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return names;
  std::wstring data(65536, L'\0');
  DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t)), type = 0;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                       &size) == ERROR_SUCCESS && type == REG_MULTI_SZ) {
    data.resize(size / sizeof(wchar_t));
    // Pairs of names: the file, then an empty name for a deletion.
    std::vector<std::wstring> texts;
    for (size_t at = 0; at < data.size();) {
      const size_t end = data.find(L'\0', at);
      texts.push_back(data.substr(at, (end == std::wstring::npos ? data.size() : end) - at));
      at = end == std::wstring::npos ? data.size() : end + 1;
    }
    for (size_t i = 0; i + 1 < texts.size(); i += 2)
      if (!texts[i].empty() && texts[i + 1].empty()) names.push_back(win::Utf8(texts[i]));
  }
  RegCloseKey(key);
  return names;
}

class Silent : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t programFiles[MAX_PATH];
    ASSERT_GT(GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH), 0u);
    default_ = win::Utf8(programFiles) + "\\Quorlane";
    // Two spaces, Cyrillic letters, and a space at its end of the line that is not the folder's.
    named_ = win::Utf8(programFiles) + "\\Тест  Квор лейн " + scratch::RunTag();
    desktopLink_ = installed::CommonDesktop() + "QUORLANE.lnk";
    ownDesktopLink_ = installed::Desktop() + "QUORLANE.lnk";
    startMenuLink_ = installed::CommonPrograms() + "Quorlane.lnk";
    Forget();
  }
  void TearDown() override { Forget(); }
  void Forget() {
    RemoveRecord();
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, installed::kEntry, KEY_WOW64_32KEY, 0);
    DeleteFileW(win::Wide(desktopLink_).c_str());
    DeleteFileW(win::Wide(ownDesktopLink_).c_str());
    DeleteFileW(win::Wide(startMenuLink_).c_str());
    RemoveTree(default_);
    RemoveTree(named_);
  }

  Ended Tamberly(const std::wstring& arguments) {
    Program program(gExe, win::Wide(TempFolder()), L"", arguments);
    return Follow(program.Process(), program.Id());
  }

  std::string Sorted(const std::string& folder) {
    std::vector<std::string> names = install::ListFiles(folder);
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
  }

  void ExpectInstalledIn(const std::string& folder) {
    std::string joined;
    for (const std::string& name : InstalledFiles()) joined += name + " ";
    EXPECT_EQ(Sorted(folder), joined);
    std::string path, date;
    EXPECT_TRUE(ReadInstallRecord(path, date));
    EXPECT_EQ(path, folder);
    EXPECT_EQ(installed::EntryText(L"InstallLocation"), folder);
    EXPECT_NE(installed::Today(), installed::TodayInUtc()) << "the local date is UTC's: run through tests/in-another-date.sh";
    EXPECT_EQ(installed::EntryText(L"InstallDate"), installed::Today());
    EXPECT_EQ(installed::EntryText(L"QuietUninstallString"), "\"" + folder + "\\Tamberly.exe\" /S /remove");
    EXPECT_EQ(installed::ReadShortcut(desktopLink_).target, folder + "\\QUORLANE.EXE");
    EXPECT_FALSE(install::FileExists(ownDesktopLink_));  // every user sees the all-users desktop's
    const installed::Shortcut start = installed::ReadShortcut(startMenuLink_);
    EXPECT_EQ(start.target, folder + "\\Quorlane.exe");
    EXPECT_EQ(start.folder, folder);
  }

  void ExpectNothingLeft(const std::string& folder) {
    EXPECT_FALSE(install::FolderExists(folder)) << Sorted(folder);
    std::string path, date;
    EXPECT_FALSE(ReadInstallRecord(path, date));
    EXPECT_FALSE(installed::EntryExists());
    EXPECT_FALSE(install::FileExists(desktopLink_));
    EXPECT_FALSE(install::FileExists(ownDesktopLink_));
    EXPECT_FALSE(install::FileExists(startMenuLink_));
  }

  std::string default_, named_, desktopLink_, ownDesktopLink_, startMenuLink_;
};

TEST_F(Silent, InstallsIntoTheDefaultFolderAgainIntoItAloneAndTheEntryRemovesIt) {
  Ended first = Tamberly(L"/S");
  EXPECT_EQ(first.code, kDone);
  EXPECT_FALSE(first.showedAWindow);
  ExpectInstalledIn(default_);

  // Over the installation: into the recorded folder, its lost file back.
  ASSERT_TRUE(DeleteFileW(win::Wide(default_ + "\\text1.gif").c_str()));
  Ended again = Tamberly(L"/S");
  EXPECT_EQ(again.code, kDone);
  EXPECT_FALSE(again.showedAWindow);
  ExpectInstalledIn(default_);

  // Another folder is refused while one is recorded, and nothing is made there.
  Ended other = Tamberly(L"/S /D=" + win::Wide(named_));
  EXPECT_EQ(other.code, kOtherFolderRecorded);
  EXPECT_FALSE(other.showedAWindow);
  EXPECT_FALSE(install::FolderExists(named_));
  ExpectInstalledIn(default_);

  // The entry's quiet command, as Windows runs it, started where a script might be: in the folder.
  const std::optional<std::string> quiet = installed::EntryText(L"QuietUninstallString");
  ASSERT_TRUE(quiet);
  const size_t pendingBefore = DeletedAtRestart().size();
  Ended removal = RunCommandLine(*quiet, TempFolder());
  EXPECT_EQ(removal.code, kDone);
  ExpectNothingLeft(default_);
  // What ran from the temporary folder goes at the next restart: the copy, and the folder's
  // original that was moved out of the way, each with its folder.
  std::vector<std::string> pending = DeletedAtRestart();
  ASSERT_GE(pending.size(), pendingBefore);
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pendingBefore));
  const auto underTemp = [&](const std::string& name) {
    return name.find(TempFolder().substr(2) + "\\Tamberly-") != std::string::npos;
  };
  EXPECT_EQ(std::count_if(pending.begin(), pending.end(), underTemp), 4) << pending.size();
  for (const std::string& name : pending) EXPECT_TRUE(underTemp(name)) << name;
}

TEST_F(Silent, InstallsIntoTheFolderNamedWholeAndRemovesIt) {
  Ended install = Tamberly(L"/S /D=" + win::Wide(named_) + L" ");
  EXPECT_EQ(install.code, kDone);
  EXPECT_FALSE(install.showedAWindow);
  ExpectInstalledIn(named_);

  Ended removal = Tamberly(L"/S /remove");
  EXPECT_EQ(removal.code, kDone);
  EXPECT_FALSE(removal.showedAWindow);
  ExpectNothingLeft(named_);

  Ended nothing = Tamberly(L"/S /remove");
  EXPECT_EQ(nothing.code, kNotInstalled);
  EXPECT_FALSE(nothing.showedAWindow);
}

TEST_F(Silent, ARefusedCommandLineHasItsOwnCodeAndTouchesNothing) {
  for (const wchar_t* arguments : {L"/S /bogus", L"/S /D=Quorlane", L"/S /D=", L"/S /remove /D=C:\\Quorlane", L"/S /S"}) {
    SCOPED_TRACE(win::Utf8(arguments));
    Ended run = Tamberly(arguments);
    EXPECT_EQ(run.code, kBadArguments);
    EXPECT_FALSE(run.showedAWindow);
    ExpectNothingLeft(default_);
  }
  // Without /S the same mistake is told in a box, which lists the codes.
  Program asked(gExe, win::Wide(TempFolder()), L"", L"/bogus");
  HWND box = uidriver::WaitMessageBox(asked.Id());
  ASSERT_NE(box, nullptr);
  const std::string text = win::Utf8(uidriver::AnswerMessageBox(box));
  for (const char* line : {"/S /remove", "0 - ", "2 - ", "3 - ", "10 - ", "3010 - "})
    EXPECT_NE(text.find(line), std::string::npos) << line << " missing in\n" << text;
  ASSERT_TRUE(asked.WaitExit(10000));
  EXPECT_EQ(asked.ExitCode(), kBadArguments);
}

TEST_F(Silent, ALinkOnTheWayIsRefusedWithItsOwnCode) {
  const std::string elsewhere = TempFolder() + "\\чужая " + scratch::RunTag();
  const std::string link = named_;  // the folder named in /D= is a link to another user's folder
  RemoveTree(elsewhere);
  MakeFolder(elsewhere);
  // Declared after the folder's removal below runs: the link goes first, whatever fails.
  struct RemovedTree {
    std::string folder;
    ~RemovedTree() { RemoveTree(folder); }
  } removed{elsewhere};
  const scratch::LinuxLink linked(link, elsewhere);
  ASSERT_TRUE(linked.ShownAsReparsePoint()) << "no link made";
  Ended run = Tamberly(L"/S /D=" + win::Wide(link + "\\Quorlane"));
  EXPECT_EQ(run.code, kLinkRefused);
  EXPECT_FALSE(run.showedAWindow);
  EXPECT_TRUE(install::ListFiles(elsewhere).empty());
  EXPECT_FALSE(install::FolderExists(elsewhere + "\\Quorlane"));
  std::string path, date;
  EXPECT_FALSE(ReadInstallRecord(path, date));
}

TEST_F(Silent, TheEntrysCommandOpensThePageThatOffersRemovalAndRemovingThereLeavesNothing) {
  ASSERT_EQ(Tamberly(L"/S").code, kDone);
  const std::optional<std::string> command = installed::EntryText(L"UninstallString");
  ASSERT_TRUE(command);
  // The folder's copy hands over to a copy of its own elsewhere and ends.
  Ended original = RunCommandLine(*command, TempFolder());
  EXPECT_EQ(original.code, kDone);
  HWND page = nullptr;
  ASSERT_TRUE(uidriver::WaitUntil([&] {
    page = FindWindowW(L"TfrmMsg", nullptr);
    return page && IsWindowVisible(page);
  })) << "the already-installed page did not open";
  DWORD pid = 0;
  GetWindowThreadProcessId(page, &pid);
  win::Kernel copy(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
  ASSERT_TRUE(copy);
  // Whatever happens below, the copy does not outlive the test.
  struct Ender {
    HANDLE process;
    ~Ender() {
      if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
    }
  } ender{copy.Get()};
  EXPECT_EQ(Text(GetDlgItem(page, installed_page::kFolderCaption)), "Папка: " + default_);
  EXPECT_FALSE(Visible(uidriver::FindAnyTopWindow(pid, L"TfrmMain1")));  // not the welcome page

  uidriver::Click(GetDlgItem(page, installed_page::kRemoveButton));
  HWND box = uidriver::WaitMessageBox(pid, 60000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(win::Utf8(uidriver::AnswerMessageBox(box)), "Программа удалена из реестра.");
  // The procedure is over when the pages take input again.
  ASSERT_TRUE(uidriver::WaitUntil([&] { return IsWindowEnabled(page) && !uidriver::FindMessageBox(pid); }));
  ExpectNothingLeft(default_);
  // A click that came while the procedure's end threw away what queued up is pressed again.
  EXPECT_TRUE(uidriver::WaitUntil(
      [&] {
        uidriver::Click(GetDlgItem(page, installed_page::kExitButton));
        return WaitForSingleObject(copy.Get(), 1000) == WAIT_OBJECT_0;
      },
      20000))
      << "the copy did not end";
}

// The log's lines, after its byte order mark; each checked against the documented form.
std::vector<std::string> LogLines(const std::string& path) {
  const std::string bytes = uidriver::ReadBytes(win::Wide(path));
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << path;
  std::vector<std::string> lines;
  const std::regex form(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [a-z]+( \[\d+\])?( .*)?$)");
  std::istringstream in(bytes.size() > 3 ? bytes.substr(3) : "");
  for (std::string line; std::getline(in, line);) {
    EXPECT_FALSE(line.empty() || line.back() != '\r') << "not CR LF: " << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_TRUE(std::regex_match(line, form)) << line;
    lines.push_back(line.size() > 24 ? line.substr(24) : line);  // without the time
  }
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST_F(Silent, ADeploymentToolsLineInstallsAndLogsEveryStep) {
  const std::string log = "C:\\x-" + scratch::RunTag() + ".log";
  DeleteFileW(win::Wide(log).c_str());
  Ended install = Tamberly(L"/S /NORESTART /LOG=" + win::Wide(log));
  EXPECT_EQ(install.code, kDone);
  EXPECT_FALSE(install.showedAWindow);
  ExpectInstalledIn(default_);
  std::vector<std::string> lines = LogLines(log);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("started Tamberly ", 0), 0u) << lines.front();
  EXPECT_NE(lines.front().find("/S /NORESTART /LOG=" + log), std::string::npos) << lines.front();
  EXPECT_TRUE(Has(lines, "made " + default_)) << Joined(lines);
  for (const char* name : product::kProgramFiles) EXPECT_TRUE(Has(lines, "written " + default_ + "\\" + name)) << name;
  EXPECT_TRUE(Has(lines, "written " + default_ + "\\Tamberly.exe"));
  EXPECT_TRUE(Has(lines, "deleted " + default_ + "\\ARXIV.EXE"));
  EXPECT_TRUE(Has(lines, "written " + desktopLink_));
  EXPECT_TRUE(Has(lines, "written " + startMenuLink_));
  EXPECT_TRUE(Has(lines, "registered HKEY_LOCAL_MACHINE\\SOFTWARE\\Zembrook\\Quorlane PathToProg = " + default_));
  EXPECT_TRUE(Has(lines, "registered HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorlane"));
  EXPECT_EQ(lines.back(), "ended [0] выполнено");

  // Again: each program file replaced. A log in a quoted path with blanks and Cyrillic letters.
  const std::string again = TempFolder() + "\\журнал установки " + scratch::RunTag() + ".log";
  ASSERT_EQ(Tamberly(L"/S \"/LOG=" + win::Wide(again) + L"\"").code, kDone);
  lines = LogLines(again);
  for (const char* name : product::kProgramFiles) EXPECT_TRUE(Has(lines, "replaced " + default_ + "\\" + name)) << name;

  // The removal, logged into the first log made anew.
  ASSERT_EQ(Tamberly(L"/S /remove /LOG=" + win::Wide(log)).code, kDone);
  ExpectNothingLeft(default_);
  lines = LogLines(log);
  EXPECT_NE(lines.front().find("/S /remove /LOG="), std::string::npos) << "made anew: " << lines.front();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("started ", 0) == 0; }), 1);
  for (const char* name : product::kProgramFiles) EXPECT_TRUE(Has(lines, "deleted " + default_ + "\\" + name)) << name;
  EXPECT_TRUE(Has(lines, "deleted " + desktopLink_));
  EXPECT_TRUE(Has(lines, "deleted " + default_));
  EXPECT_TRUE(Has(lines, "unregistered HKEY_LOCAL_MACHINE\\SOFTWARE\\Zembrook\\Quorlane"));
  EXPECT_EQ(lines.back(), "ended [0] выполнено");
  DeleteFileW(win::Wide(log).c_str());
  DeleteFileW(win::Wide(again).c_str());
}

TEST_F(Silent, ALogThatCannotBeWrittenIsAFailureBeforeAnythingIsDone) {
  const std::string folderAsLog = TempFolder();  // a folder, not a file
  const std::string missing = "C:\\нет такой папки " + scratch::RunTag() + "\\x.log";
  for (const std::string& log : {folderAsLog, missing}) {
    SCOPED_TRACE(log);
    Ended run = Tamberly(L"/S \"/LOG=" + win::Wide(log) + L"\"");
    EXPECT_EQ(run.code, kLogUnwritable);
    EXPECT_FALSE(run.showedAWindow);
    ExpectNothingLeft(default_);
  }
}

TEST_F(Silent, AQuotedFolderWithBlanksAndCyrillicLettersLosesItsQuotes) {
  // A folder of its own: what another test left under named_ (a link it made) is not this one's business.
  const std::string quoted = named_ + " в кавычках";
  struct Gone {
    std::string folder;
    ~Gone() { RemoveTree(folder); }
  } gone{quoted};
  // Quoted whole, as a script's argument list gives it.
  const std::string log = TempFolder() + "\\quoted-" + scratch::RunTag() + ".log";
  Ended whole = Tamberly(L"/S \"/D=" + win::Wide(quoted) + L"\" /NORESTART /LOG=" + win::Wide(log));
  EXPECT_EQ(whole.code, kDone) << Joined(LogLines(log));
  DeleteFileW(win::Wide(log).c_str());
  ExpectInstalledIn(quoted);
  ASSERT_EQ(Tamberly(L"/S /remove").code, kDone);
  ExpectNothingLeft(quoted);
  // The value quoted.
  Ended value = Tamberly(L"/S /D=\"" + win::Wide(quoted) + L"\"");
  EXPECT_EQ(value.code, kDone);
  ExpectInstalledIn(quoted);
  ASSERT_EQ(Tamberly(L"/S /remove").code, kDone);
}

TEST_F(Silent, TheDesktopShortcutIsEveryUsersAndRemovalTakesAnEarlierOneOfTheInstallingAccountToo) {
  ASSERT_EQ(Tamberly(L"/S").code, kDone);
  ExpectInstalledIn(default_);
  // What an earlier installation left on this account's own desktop.
  uidriver::WriteBytes(win::Wide(ownDesktopLink_), uidriver::ReadBytes(win::Wide(desktopLink_)));
  ASSERT_TRUE(install::FileExists(ownDesktopLink_));
  ASSERT_EQ(Tamberly(L"/S /remove").code, kDone);
  ExpectNothingLeft(default_);
}

// The installed entry said to be of a version newer than any.
void MakeInstalledNewer() {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, installed::kEntry, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key), ERROR_SUCCESS);
  const std::wstring newer = L"99.0.0";
  RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(newer.c_str()),
                 static_cast<DWORD>((newer.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

TEST_F(Silent, ANewerInstalledVersionIsRefusedWithoutPagesAndAskedAboutWithNoFirst) {
  ASSERT_EQ(Tamberly(L"/S").code, kDone);
  MakeInstalledNewer();
  // What the refusal would otherwise have put back.
  ASSERT_TRUE(DeleteFileW(win::Wide(default_ + "\\text1.gif").c_str()));
  const std::string log = TempFolder() + "\\newer-" + scratch::RunTag() + ".log";
  Ended refused = Tamberly(L"/S /LOG=" + win::Wide(log));
  EXPECT_EQ(refused.code, kNewerInstalled);
  EXPECT_FALSE(refused.showedAWindow);
  EXPECT_FALSE(install::FileExists(default_ + "\\text1.gif"));
  EXPECT_EQ(installed::EntryText(L"DisplayVersion"), "99.0.0");
  const std::vector<std::string> lines = LogLines(log);
  EXPECT_NE(Joined(lines).find("refused [19]"), std::string::npos) << Joined(lines);
  DeleteFileW(win::Wide(log).c_str());

  // The wizard asks, with No as the button that Enter presses; No changes nothing either.
  Program wizard(gExe, win::Wide(TempFolder()), L"", L"/remove");
  HWND page = nullptr;
  ASSERT_TRUE(uidriver::WaitUntil([&] {
    page = uidriver::FindTopWindow(wizard.Id(), L"TfrmMsg");
    return page && IsWindowVisible(page);
  }));
  uidriver::Click(GetDlgItem(page, installed_page::kReinstallButton));
  HWND box = uidriver::WaitMessageBox(wizard.Id(), 30000);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(win::Utf8(uidriver::MessageBoxText(box)).find("более новая версия Quorlane: 99.0.0.0"), std::string::npos)
      << win::Utf8(uidriver::MessageBoxText(box));
  // The default button is the one Enter presses: drawn as such, and holding the focus.
  HWND no = GetDlgItem(box, IDNO), yesButton = GetDlgItem(box, IDYES);
  ASSERT_TRUE(no && yesButton);
  EXPECT_EQ(GetWindowLongW(no, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
  EXPECT_NE(GetWindowLongW(yesButton, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
  uidriver::PressButton(box, IDNO);
  ASSERT_TRUE(uidriver::WaitUntil([&] { return IsWindowEnabled(page) && !uidriver::FindMessageBox(wizard.Id()); }, 30000));
  EXPECT_FALSE(install::FileExists(default_ + "\\text1.gif"));
  EXPECT_EQ(installed::EntryText(L"DisplayVersion"), "99.0.0");
  EXPECT_TRUE(uidriver::WaitUntil(
      [&] {
        uidriver::Click(GetDlgItem(page, installed_page::kExitButton));
        return wizard.WaitExit(1000);
      },
      20000));
}

TEST_F(Silent, ASecondInstallerWhileTheWizardIsOpenEndsWith1618AndChangesNothing) {
  Program first(gExe, win::Wide(TempFolder()));
  HWND welcome = nullptr;
  ASSERT_TRUE(uidriver::WaitUntil([&] {
    welcome = uidriver::FindTopWindow(first.Id(), L"TfrmMain1");
    return welcome && IsWindowVisible(welcome);
  }));
  const std::string log = TempFolder() + "\\second-" + scratch::RunTag() + ".log";
  Ended silent = Tamberly(L"/S /LOG=" + win::Wide(log));
  EXPECT_EQ(silent.code, kInstallInProgress);
  EXPECT_FALSE(silent.showedAWindow);
  ExpectNothingLeft(default_);
  EXPECT_EQ(LogLines(log).back(), "ended [1618] уже работает другой установщик; ничего не сделано");
  DeleteFileW(win::Wide(log).c_str());

  // A second wizard shows the first one and ends, with no page of its own.
  Program second(gExe, win::Wide(TempFolder()));
  ASSERT_TRUE(second.WaitExit(30000));
  EXPECT_EQ(second.ExitCode(), kInstallInProgress);
  EXPECT_TRUE(uidriver::WaitUntil([&] {
    DWORD owner = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &owner);
    return owner == first.Id();
  })) << "the first installer's page is not in front";

  // Once the first has ended, the next one runs.
  uidriver::Click(GetDlgItem(welcome, welcome_page::kExitButton));
  ASSERT_TRUE(first.WaitExit(20000));
  EXPECT_EQ(Tamberly(L"/S").code, kDone);
  ExpectInstalledIn(default_);
}

TEST_F(Silent, TheWizardLogsToo) {
  ASSERT_EQ(Tamberly(L"/S").code, kDone);
  const std::string log = TempFolder() + "\\wizard-" + scratch::RunTag() + ".log";
  Program wizard(gExe, win::Wide(TempFolder()), L"", L"/remove /NORESTART \"/LOG=" + win::Wide(log) + L"\"");
  HWND page = nullptr;
  ASSERT_TRUE(uidriver::WaitUntil([&] {
    page = uidriver::FindTopWindow(wizard.Id(), L"TfrmMsg");
    return page && IsWindowVisible(page);
  }));
  uidriver::Click(GetDlgItem(page, installed_page::kRemoveButton));
  HWND box = uidriver::WaitMessageBox(wizard.Id(), 60000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(win::Utf8(uidriver::AnswerMessageBox(box)), "Программа удалена из реестра.");
  ASSERT_TRUE(uidriver::WaitUntil([&] { return IsWindowEnabled(page) && !uidriver::FindMessageBox(wizard.Id()); }));
  EXPECT_TRUE(uidriver::WaitUntil(
      [&] {
        uidriver::Click(GetDlgItem(page, installed_page::kExitButton));
        return wizard.WaitExit(1000);
      },
      20000));
  ExpectNothingLeft(default_);
  const std::vector<std::string> lines = LogLines(log);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("/remove /NORESTART"), std::string::npos) << lines.front();
  for (const char* name : product::kProgramFiles) EXPECT_TRUE(Has(lines, "deleted " + default_ + "\\" + name)) << name;
  EXPECT_TRUE(Has(lines, "note Программа удалена из реестра.")) << Joined(lines);  // what the box said
  EXPECT_EQ(lines.back(), "ended [0] мастер закрыт");
  DeleteFileW(win::Wide(log).c_str());
}

}  // namespace
}  // namespace pages_test
