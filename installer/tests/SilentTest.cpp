// The real Tamberly.exe started as an administrator's script or Apps & features starts it: /S
// installs and /S /remove removes with no window, each ending with its documented exit code, and
// the uninstall entry's commands, run as Windows runs them, remove the program or open the page
// that offers to remove it.
#include "installer/InstallRecord.h"
#include "installer/InstallSteps.h"
#include "installer/Product.h"
#include "installer/tests/Installed.h"
#include "installer/tests/PagesFixture.h"
#include "installer/tests/PlantedRights.h"
#include "tests/driver/Scratch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace pages_test {
namespace {

// The exit codes as the README's table documents them.
constexpr DWORD kDone = 0, kBadArguments = 2, kOtherFolderRecorded = 3, kLinkRefused = 4, kForeignFilesKept = 8,
                kNotInstalled = 10, kFolderNotProtected = 13, kFolderRefused = 14, kRecordDamaged = 15,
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

// The hand-over's argument names handles that the original gave its copy. Given by anybody else,
// naming a process that did not start the copy, or no pipe, it is a command line Tamberly does
// not take: refused at once, never waited for.
TEST_F(Silent, AHandoverNamingAnotherProcessIsRefused) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION other{};
  std::wstring idle = L"cmd.exe /c exit";
  ASSERT_TRUE(CreateProcessW(nullptr, idle.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                             nullptr, nullptr, &startup, &other));
  win::Kernel otherProcess(other.hProcess), otherThread(other.hThread);
  HANDLE self = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                              SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0));
  win::Kernel parent(self);
  ASSERT_TRUE(SetHandleInformation(other.hProcess, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherited, 0));
  win::Kernel reading(readEnd), writing(writeEnd);
  auto number = [](HANDLE h) { return std::to_wstring(reinterpret_cast<uintptr_t>(h)); };
  const struct {
    const char* what;
    std::wstring arguments;
  } cases[] = {
      {"another process", L"/handover=" + number(other.hProcess) + L"," + number(writeEnd) + L" /S"},
      {"the parent, but no pipe", L"/handover=" + number(self) + L"," + number(other.hProcess) + L" /S"},
      {"handles that were never given", L"/handover=4000,4004 /S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring line = L"\"" + gExe + L"\" " + c.arguments;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               win::Wide(TempFolder()).c_str(), &startup, &info));
    win::Kernel process(info.hProcess), thread(info.hThread);
    Ended run = Follow(process.Get(), info.dwProcessId);
    EXPECT_EQ(run.code, kBadArguments);
    EXPECT_FALSE(run.showedAWindow);
    ExpectNothingLeft(default_);
  }
  TerminateProcess(other.hProcess, 0);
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

// Descriptors that Windows gives real folders (as SDDL), planted for folders of the test prefix,
// where Wine keeps none: the installer built with PlantedRightsTamberly.cpp reads them instead.
#define MACHINE "S-1-5-21-3623811015-3361044348-30300820"
// A folder that a user made under C:\: hers, with Authenticated Users' modify from C:\.
constexpr char kUserMade[] = "O:" MACHINE "-1001G:" MACHINE "-513D:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)"
                             "(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)";
constexpr char kUsersModify[] = "O:BAG:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;BU)";
constexpr char kUserOwned[] = "O:" MACHINE "-1001D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
constexpr char kUsersFull[] = "O:BAG:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FA;;;BU)";
// The root of a new NTFS data volume: Authenticated Users may modify the root itself, which
// cannot be deleted or renamed; what they may not do is delete what is in it or change its rights.
constexpr char kDataVolumeRoot[] = "O:BAG:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x1301bf;;;AU)"
                                   "(A;OICIIO;SDGXGWGR;;;AU)(A;OICI;0x1200a9;;;BU)";

std::string ReadAll(const std::string& path) {
  win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  std::string bytes(1 << 16, '\0');
  DWORD got = 0;
  if (!file || !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) return "<none>";
  bytes.resize(got);
  return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  win::File file(CreateFileW(win::Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD put = 0;
  ASSERT_TRUE(file && WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
}

// Every name in a folder, folders included.
std::vector<std::string> Everything(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  win::Find find(FindFirstFileW(win::Wide(folder + "\\*").c_str(), &found));
  if (!find) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(win::Utf8(name));
  } while (FindNextFileW(find.Get(), &found));
  std::sort(names.begin(), names.end());
  return names;
}

std::string WindowsFolder() {
  wchar_t folder[MAX_PATH];
  const UINT n = GetSystemWindowsDirectoryW(folder, MAX_PATH);
  return win::Utf8(std::wstring(folder, n));
}

void PlantRecord(const std::string& path) {
  ASSERT_EQ(WriteInstallPath(path), 1);
  ASSERT_EQ(WriteInstallDate(), 1);
}

class Guarded : public Silent {
 protected:
  void SetUp() override {
    Silent::SetUp();
    planted_rights::Clear();
    base_ = TempFolder() + "\\папки " + std::to_string(GetCurrentProcessId());
    RemoveTree(base_);
    MakeFolder(base_);
  }
  void TearDown() override {
    planted_rights::Clear();
    RemoveTree(base_);
    Silent::TearDown();
  }
  void ExpectNoRecord() {
    std::string path, date;
    EXPECT_FALSE(ReadInstallRecord(path, date)) << path;
    EXPECT_FALSE(installed::EntryExists());
  }
  std::string base_;
};

// A folder that another user made and may change is not taken, however empty: the elevated
// uninstaller and the Start menu's program would run from it.
TEST_F(Guarded, AnExistingFolderThatOthersMayChangeIsRefused) {
  for (const char* sddl : {kUserMade, kUsersModify, kUserOwned}) {
    SCOPED_TRACE(sddl);
    const std::string folder = base_ + "\\Quorlane";
    MakeFolder(folder);
    planted_rights::Plant(folder, sddl);
    Ended run = Tamberly(L"/S /D=" + win::Wide(folder));
    EXPECT_EQ(run.code, kFolderNotProtected);
    EXPECT_FALSE(run.showedAWindow);
    EXPECT_TRUE(Everything(folder).empty()) << Everything(folder).front();
    ExpectNoRecord();
    planted_rights::Clear();
    RemoveTree(folder);
  }
}

// Nor is a folder made under one that others may change (they could rename ours away), and
// the drive's root is judged too. Without the planted rights the same folder is taken.
TEST_F(Guarded, NoFolderIsMadeUnderAFolderThatOthersMayChange) {
  const std::string folder = base_ + "\\Общая\\Quorlane";
  MakeFolder(base_ + "\\Общая");
  const std::string root = TempFolder().substr(0, 3);
  const std::pair<std::string, const char*> cases[] = {
      {base_ + "\\Общая", kUsersModify}, {base_, kUserMade}, {root, kUsersFull}};
  for (const auto& [above, sddl] : cases) {
    SCOPED_TRACE(above);
    planted_rights::Plant(above, sddl);
    Ended run = Tamberly(L"/S /D=" + win::Wide(folder));
    EXPECT_EQ(run.code, kFolderNotProtected);
    EXPECT_FALSE(install::FolderExists(folder));
    ExpectNoRecord();
    planted_rights::Clear();
  }
  planted_rights::Plant(root, kDataVolumeRoot);
  EXPECT_EQ(Tamberly(L"/S /D=" + win::Wide(folder)).code, kDone);
  ExpectInstalledIn(folder);
  EXPECT_EQ(Tamberly(L"/S /remove").code, kDone);
  ExpectNothingLeft(folder);
}

// A record whose folder others may change is not obeyed by a removal: nothing is deleted.
TEST_F(Guarded, ARemovalDeletesNothingInAFolderThatOthersMayChange) {
  ASSERT_EQ(Tamberly(L"/S /D=" + win::Wide(named_)).code, kDone);
  planted_rights::Plant(named_, kUserOwned);
  Ended removal = Tamberly(L"/S /remove");
  EXPECT_EQ(removal.code, kRecordDamaged);
  ExpectInstalledIn(named_);
  planted_rights::Clear();
  EXPECT_EQ(Tamberly(L"/S /remove").code, kDone);
  ExpectNothingLeft(named_);
}

TEST_F(Guarded, ARootTheWindowsFolderAndProgramFilesItselfAreRefused) {
  const std::string programFiles = default_.substr(0, default_.find_last_of('\\'));
  const std::string windows = WindowsFolder();
  const std::vector<std::string> before = Everything(windows);
  for (const std::string& folder :
       {std::string("C:\\"), TempFolder().substr(0, 2) + "/", windows, windows + "\\Quorlane",
        windows + "\\system32\\Quorlane", programFiles, programFiles + "\\"}) {
    SCOPED_TRACE(folder);
    Ended run = Tamberly(L"/S /D=" + win::Wide(folder));
    EXPECT_EQ(run.code, kFolderRefused);
    EXPECT_FALSE(install::FileExists(folder + "\\ARXIV.EXE"));
    EXPECT_FALSE(install::FileExists(folder + "\\Quorlane.exe"));
    ExpectNoRecord();
  }
  EXPECT_EQ(Everything(windows), before);
}

// Each path that Windows would store, show or open otherwise than it was typed is refused
// before anything is made, and says what is wrong; slashes are merely turned.
TEST_F(Guarded, PathsThatWindowsWouldReadOtherwiseAreRefusedWithNothingLeft) {
  MakeFolder(base_ + "\\Длинное имя папки");
  std::wstring shortName(MAX_PATH, L'\0');
  shortName.resize(GetShortPathNameW(win::Wide(base_ + "\\Длинное имя папки").c_str(), shortName.data(), MAX_PATH));
  const std::string shortFolder = win::Utf8(shortName);
  std::vector<std::string> cases = {
      base_ + "\\Quorlane.",
      base_ + "\\Quorlane .\\x",
      base_ + "\\Quorlane \\x",
      "\\\\?\\" + base_ + "\\Quorlane",
      "\\\\.\\" + base_ + "\\Quorlane",
      base_ + "\\NUL\\Quorlane",
      base_ + "\\" + std::string(300, 'q'),
      base_ + "\\" + std::string(246 - base_.size() - 1, 'q'),  // 246 in all: the payload's own names pass 259
  };
  if (shortFolder.find('~') != std::string::npos) cases.push_back(shortFolder + "\\Quorlane");
  for (const std::string& folder : cases) {
    SCOPED_TRACE(folder);
    Ended run = Tamberly(L"/S /D=" + win::Wide(folder));
    EXPECT_EQ(run.code, kFolderRefused);
    EXPECT_FALSE(run.showedAWindow);
    EXPECT_EQ(Everything(base_), std::vector<std::string>{"Длинное имя папки"});
    EXPECT_TRUE(Everything(base_ + "\\Длинное имя папки").empty());
    ExpectNoRecord();
  }
  std::string slashed = base_ + "\\Quorlane";
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  EXPECT_EQ(Tamberly(L"/S /D=" + win::Wide(slashed)).code, kDone);
  ExpectInstalledIn(base_ + "\\Quorlane");  // the record, the entry and the links with backslashes
  EXPECT_EQ(Tamberly(L"/S /remove").code, kDone);
}

// A record naming no folder the program could be in is damaged: a removal deletes nothing
// (not a file of the Windows folder that has a program file's name), and an installation makes
// the installation anew, with a whole record and entry.
TEST_F(Guarded, ADamagedRecordDeletesNothingAndIsHealedByInstalling) {
  const std::string windows = WindowsFolder();
  for (const char* name : {"Test1.txt", "text1.gif"}) WriteAll(windows + "\\" + name, "Windows' own");
  for (const std::string& recorded : {windows, std::string(""), std::string("Quorlane"), std::string("C:\\"),
                                      std::string("\\\\?\\") + named_}) {
    SCOPED_TRACE(recorded);
    PlantRecord(recorded);
    Ended removal = Tamberly(L"/S /remove");
    EXPECT_EQ(removal.code, kRecordDamaged);
    for (const char* name : {"Test1.txt", "text1.gif"}) EXPECT_EQ(ReadAll(windows + "\\" + name), "Windows' own");
    std::string path, date;
    EXPECT_TRUE(ReadInstallRecord(path, date));  // a removal of nothing keeps the record it could not obey
  }
  for (const char* name : {"Test1.txt", "text1.gif"}) DeleteFileW(win::Wide(windows + "\\" + name).c_str());
  PlantRecord("");
  Ended healed = Tamberly(L"/S");
  EXPECT_EQ(healed.code, kDone);
  ExpectInstalledIn(default_);
  // And with /D= another folder than the damaged record's.
  PlantRecord(windows);
  EXPECT_EQ(Tamberly(L"/S /D=" + win::Wide(named_)).code, kDone);
  ExpectInstalledIn(named_);
  EXPECT_EQ(Tamberly(L"/S /remove").code, kDone);
  ExpectNothingLeft(named_);
  RemoveTree(default_);
}

// A file of the payload's name that is not our payload is a user's: asked about, kept.
TEST_F(Guarded, AUsersOwnFileOfThePayloadsNameIsKept) {
  MakeFolder(named_);
  WriteAll(named_ + "\\ARXIV.EXE", "my own archive");
  Ended run = Tamberly(L"/S /D=" + win::Wide(named_));
  EXPECT_EQ(run.code, kForeignFilesKept);
  EXPECT_EQ(ReadAll(named_ + "\\ARXIV.EXE"), "my own archive");
  EXPECT_EQ(Everything(named_), std::vector<std::string>{"ARXIV.EXE"});
  ExpectNoRecord();
}

// Removal deletes a program file only while it is what the installation wrote; the user's
// notes in the sample text stay, and so does the folder, and the program counts as removed.
// A reinstall asks before replacing them.
TEST_F(Guarded, AChangedProgramFileIsKeptByRemovalAndAskedAboutByReinstalling) {
  ASSERT_EQ(Tamberly(L"/S /D=" + win::Wide(named_)).code, kDone);
  WriteAll(named_ + "\\Test1.txt", "мои заметки");
  Ended again = Tamberly(L"/S");
  EXPECT_EQ(again.code, kForeignFilesKept);
  EXPECT_EQ(ReadAll(named_ + "\\Test1.txt"), "мои заметки");
  // A program file the user deleted is no change: a reinstall puts it back without a question.
  Ended removal = Tamberly(L"/S /remove");
  EXPECT_EQ(removal.code, kDone);
  EXPECT_EQ(Everything(named_), std::vector<std::string>{"Test1.txt"});
  EXPECT_EQ(ReadAll(named_ + "\\Test1.txt"), "мои заметки");
  std::string path, date;
  EXPECT_FALSE(ReadInstallRecord(path, date));
  EXPECT_FALSE(installed::EntryExists());
  EXPECT_FALSE(install::FileExists(desktopLink_));
  EXPECT_FALSE(install::FileExists(startMenuLink_));
}

// An unchanged installation is replaced without a question, a lost file put back.
TEST_F(Guarded, AnUnchangedInstallationIsReplacedWithoutAQuestion) {
  ASSERT_EQ(Tamberly(L"/S /D=" + win::Wide(named_)).code, kDone);
  ASSERT_TRUE(DeleteFileW(win::Wide(named_ + "\\styles.css").c_str()));
  EXPECT_EQ(Tamberly(L"/S").code, kDone);
  ExpectInstalledIn(named_);
  EXPECT_EQ(Tamberly(L"/S /remove").code, kDone);
  ExpectNothingLeft(named_);
}


// The copy that the program folder's Tamberly.exe writes in the temporary folder runs elevated:
// from the moment it is written until it is seen running, nobody may change, replace or delete it.
class HeldCopy : public Silent {};

TEST_F(HeldCopy, CannotBeChangedBeforeItRuns) {
  ASSERT_EQ(Tamberly(L"/S").code, kDone);
  const std::string report = TempFolder() + "\\held-copy.txt";
  DeleteFileW(win::Wide(report).c_str());
  const std::optional<std::string> quiet = installed::EntryText(L"QuietUninstallString");
  ASSERT_TRUE(quiet);
  EXPECT_EQ(RunCommandLine(*quiet, TempFolder()).code, kDone);
  ExpectNothingLeft(default_);
  std::string attempts;
  {
    win::File file(CreateFileW(win::Wide(report).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file) << "the hand-over did not try the copy";
    attempts.resize(64);
    DWORD got = 0;
    ReadFile(file.Get(), attempts.data(), 64, &got, nullptr);
    attempts.resize(got);
  }
  EXPECT_EQ(attempts, "0\n0\n0\n");  // written into, moved away, deleted: none of them
  DeleteFileW(win::Wide(report).c_str());
}


// A program folder on another volume than the temporary folder: the running uninstaller's file
// cannot be moved out of the way, so it is renamed in the folder to a name of its own, and only
// that name is left for the next restart. A reinstall meanwhile is no stranger's, and the restart
// deletes nothing of it.
// The drive's root is judged as a new NTFS data volume's root: Authenticated Users may modify it.
class OtherVolume : public Guarded {};

TEST_F(OtherVolume, TheRestartDeletesWhatTheRemovalLeftAndNothingOfALaterInstallation) {
  const char* drive = std::getenv("QUORLANE_SMALL_DRIVE");
  ASSERT_NE(drive, nullptr) << "run under tests/faults/with-small-drive.sh with a drive letter";
  std::string folder = std::string(drive) + "\\Quorlane";
  folder[0] = static_cast<char>(toupper(folder[0]));
  planted_rights::Plant(folder.substr(0, 3), kDataVolumeRoot);
  ASSERT_EQ(Tamberly(L"/S /D=" + win::Wide(folder)).code, kDone);
  const std::optional<std::string> quiet = installed::EntryText(L"QuietUninstallString");
  ASSERT_TRUE(quiet);
  Ended removal = RunCommandLine(*quiet, TempFolder());
  EXPECT_EQ(removal.code, 3010u);
  const std::vector<std::string> left = Everything(folder);
  ASSERT_EQ(left.size(), 1u);
  const std::string leftover = left[0];
  EXPECT_EQ(leftover.rfind("~Tamberly-", 0), 0u) << leftover;
  EXPECT_EQ(leftover.substr(leftover.size() - 4), ".old") << leftover;
  const std::vector<std::string> pending = DeletedAtRestart();
  auto pendingFor = [&](const std::string& path) {
    return std::count_if(pending.begin(), pending.end(), [&](const std::string& name) {
      return CompareStringOrdinal(win::Wide(name).c_str(), -1, win::Wide("\\??\\" + path).c_str(), -1, TRUE) == CSTR_EQUAL ||
             CompareStringOrdinal(win::Wide(name).c_str(), -1, win::Wide(path).c_str(), -1, TRUE) == CSTR_EQUAL;
    });
  };
  EXPECT_EQ(pendingFor(folder + "\\" + leftover), 1);
  EXPECT_EQ(pendingFor(folder + "\\Tamberly.exe"), 0);
  std::string path, date;
  EXPECT_FALSE(ReadInstallRecord(path, date));

  // Installed again before the restart: the leftover is nobody's program file.
  ASSERT_EQ(Tamberly(L"/S /D=" + win::Wide(folder)).code, kDone);
  // The restart, as Wine carries it out.
  std::wstring restart = L"wineboot.exe -r";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessW(nullptr, restart.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  win::Kernel process(info.hProcess), thread(info.hThread);
  WaitForSingleObject(process.Get(), 60000);
  EXPECT_FALSE(install::FileExists(folder + "\\" + leftover));
  ExpectInstalledIn(folder);  // whole: its Tamberly.exe too
  EXPECT_EQ(Tamberly(L"/S /remove").code, kDone);
  ExpectNothingLeft(folder);
}

}  // namespace
}  // namespace pages_test
