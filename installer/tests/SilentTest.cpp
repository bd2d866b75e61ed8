// The real Tamberly.exe started as an administrator's script or Apps & features starts it: /S
// installs and /S /remove removes with no window, each ending with its documented exit code, and
// the uninstall entry's commands, run as Windows runs them, remove the program or open the page
// that offers to remove it.
#include "installer/InstallRecord.h"
#include "installer/InstallSteps.h"
#include "installer/Product.h"
#include "installer/tests/Installed.h"
#include "installer/tests/PagesFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pages_test {
namespace {

// The exit codes as the README's table documents them.
constexpr DWORD kDone = 0, kBadArguments = 2, kOtherFolderRecorded = 3, kLinkRefused = 4, kNotInstalled = 10;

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
    named_ = win::Utf8(programFiles) + "\\Тест  Квор лейн " + std::to_string(GetCurrentProcessId());
    desktopLink_ = installed::Desktop() + "QUORLANE.lnk";
    startMenuLink_ = installed::CommonPrograms() + "Quorlane.lnk";
    Forget();
  }
  void TearDown() override { Forget(); }
  void Forget() {
    RemoveRecord();
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, installed::kEntry, KEY_WOW64_32KEY, 0);
    DeleteFileW(win::Wide(desktopLink_).c_str());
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
    EXPECT_EQ(installed::EntryText(L"QuietUninstallString"), "\"" + folder + "\\Tamberly.exe\" /S /remove");
    EXPECT_EQ(installed::ReadShortcut(desktopLink_).target, folder + "\\QUORLANE.EXE");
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
    EXPECT_FALSE(install::FileExists(startMenuLink_));
  }

  std::string default_, named_, desktopLink_, startMenuLink_;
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
  const std::string elsewhere = TempFolder() + "\\чужая " + std::to_string(GetCurrentProcessId());
  const std::string link = named_;  // the folder named in /D= is a link to another user's folder
  RemoveTree(elsewhere);
  MakeFolder(elsewhere);
  ASSERT_TRUE(installed::MakeLinuxLink(link, elsewhere)) << "no link made";
  Ended run = Tamberly(L"/S /D=" + win::Wide(link + "\\Quorlane"));
  EXPECT_EQ(run.code, kLinkRefused);
  EXPECT_FALSE(run.showedAWindow);
  EXPECT_TRUE(install::ListFiles(elsewhere).empty());
  EXPECT_FALSE(install::FolderExists(elsewhere + "\\Quorlane"));
  std::string path, date;
  EXPECT_FALSE(ReadInstallRecord(path, date));
  RemoveDirectoryW(win::Wide(link).c_str());
  DeleteFileW(win::Wide(link).c_str());
  RemoveTree(elsewhere);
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

}  // namespace
}  // namespace pages_test
