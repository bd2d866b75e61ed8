// The install and remove procedures against the real file system, registry and shell of the
// test prefix, with the pages replaced by a recorder of what they were told.
// Built twice: with the real payload (PAYLOAD_UNPACKS 1) and with one that fails (0).
#include "installer/Install.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <aclapi.h>
#include <shellapi.h>

#include <algorithm>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>

#include "installer/InstallRecord.h"
#include "installer/InstallSteps.h"
#include "installer/tests/TestFolders.h"
#include "installer/Product.h"
#include "installer/RecordedFiles.h"
#include "installer/tests/Installed.h"
#include "tests/driver/Driver.h"
#include "win32/Sha256.h"
#include "win32/Text.h"
#include "tests/driver/Scratch.h"
#include "tests/support/FileBytes.h"

namespace {

using Texts = std::vector<std::string>;

struct Recorder : install::Pages {
  Texts statuses, messages, questions;
  bool answer = true;  // to every question
  std::vector<int> fontSizes;
  std::vector<Texts> listings;  // each list of program files shown, sorted
  HWND Owner() override { return nullptr; }
  void SetStatusFontSize(int points) override { fontSizes.push_back(points); }
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool Ask(const std::string& question) override {
    questions.push_back(question);
    return answer;
  }
  void ShowProgramFiles(const Texts& names) override {
    listings.push_back(names);
    std::sort(listings.back().begin(), listings.back().end());
  }
};

class Procedures : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = win::Utf8(temp) + "Program Files " + scratch::RunTag();
    folder_ = root_ + "\\Мой Quorlane";
    desktop_ = install::GetSpecialFolderPath(nullptr, 2);  // the all-users desktop
    startMenuLink_ = installed::CommonPrograms() + "Quorlane.lnk";
    Forget();
  }
  void TearDown() override {
    Forget();
    uidriver::RemoveTree(root_);
    CoUninitialize();
  }
  // No record, no entry, no shortcut.
  void Forget() {
    DeleteInstallRecord(product::kVendorKey, product::kProductKey);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, installed::kEntry, KEY_WOW64_32KEY, 0);
    DeleteFileW(win::Wide(desktop_ + "QUORLANE.lnk").c_str());
    DeleteFileW(win::Wide(startMenuLink_).c_str());
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names = install::ListFiles(folder_);
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Recorded(std::string* path) {
    std::string date;
    return ReadInstallRecord(*path, date);
  }
  void Touch(const std::string& name) { std::ofstream(win::Wide(folder_ + "\\" + name).c_str()) << "mine"; }
  // The installed converter held as a running Quorlane holds it: nobody may replace or delete it.
  win::File HoldConverterOpen() {
    return win::File(CreateFileW(win::Wide(folder_ + "\\Quorlane.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
  }

  std::string root_, desktop_, startMenuLink_;
  std::string folder_;  // the program folder
};

std::string ReadAll(const std::string& path) { return testsupport::ReadBytes(win::Wide(path)); }

#ifdef QUORLANE_FILE
// The program files as a folder lists them.
Texts SortedProgramFiles() {
  Texts names(product::kProgramFiles.begin(), product::kProgramFiles.end());
  std::sort(names.begin(), names.end());
  return names;
}

// What the payload carries, from the files it was packed from.
std::string Source(const std::string& name) {
  std::string path = name == product::kProgramFiles[0] ? std::string(QUORLANE_FILE) : std::string(COMPANION_DIR) + "/" + name;
  std::replace(path.begin(), path.end(), '/', '\\');
  return ReadAll(path);
}

// What an installation leaves in the folder: the program files and the installer's copy.
Texts SortedInstalledFiles() {
  Texts names = SortedProgramFiles();
  names.push_back(product::kUninstaller);
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectTheSixAsPacked(const std::string& folder) {
  for (const std::string& name : SortedProgramFiles()) {
    std::string expected = Source(name);
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_TRUE(ReadAll(folder + "\\" + name) == expected) << name << " differs from what was packed";
  }
}
#endif

#if PAYLOAD_UNPACKS

TEST_F(Procedures, FirstInstallLeavesSixFilesRecordAndShortcut) {
  Recorder pages;
  install::InstallProgram(folder_, pages);
  EXPECT_EQ(pages.statuses, (Texts{" Инсталляция выполнена успешно. Однако, подождите немного...",
                                   "Подождите немного...", "Установка закончена"}));
  EXPECT_EQ(pages.fontSizes, (std::vector<int>{11, 11}));
  EXPECT_TRUE(pages.messages.empty()) << pages.messages.front();
  EXPECT_EQ(Files(), SortedInstalledFiles());  // and no ARXIV.EXE
  // The copy that removes the program is this very program (the test's, here), byte for byte.
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_TRUE(ReadAll(folder_ + "\\" + product::kUninstaller) == ReadAll(win::Utf8(self)));
  std::string path;
  ASSERT_TRUE(Recorded(&path));
  EXPECT_EQ(path, folder_);
  EXPECT_TRUE(install::FileExists(desktop_ + "QUORLANE.lnk"));

  ExpectTheSixAsPacked(folder_);

  // Again, with the record there: it is shown, not written; the files are replaced.
  Touch("Quorlane.exe");
  Touch("text2.gif");
  Recorder again;
  install::InstallProgram(folder_, again);
  ASSERT_EQ(again.statuses.size(), 3u);
  EXPECT_EQ(again.statuses[0].rfind(" -> " + folder_ + " ", 0), 0u) << again.statuses[0];
  EXPECT_EQ(again.statuses[2], "Установка закончена");
  EXPECT_EQ(Files(), SortedInstalledFiles());
  ExpectTheSixAsPacked(folder_);
}

// The entry's values as Apps & features reads them, all of them worked out from the folder.
void ExpectTheEntryOf(const std::string& folder) {
  using installed::EntryNumber;
  using installed::EntryText;
  EXPECT_EQ(EntryText(L"DisplayName"), "Quorlane");
  EXPECT_EQ(EntryText(L"DisplayVersion"), PROJECT_VERSION);
  EXPECT_EQ(EntryText(L"Publisher"), "Zembrook");
  EXPECT_EQ(EntryText(L"InstallLocation"), folder);
  EXPECT_EQ(EntryText(L"DisplayIcon"), folder + "\\Quorlane.exe,0");
  EXPECT_EQ(EntryNumber(L"EstimatedSize"), installed::FolderKiB(folder));
  EXPECT_NE(installed::Today(), installed::TodayInUtc()) << "the local date is UTC's: run through tests/in-another-date.sh";
  EXPECT_EQ(EntryText(L"InstallDate"), installed::Today());
  EXPECT_EQ(EntryNumber(L"NoModify"), 1u);
  EXPECT_EQ(EntryNumber(L"NoRepair"), 1u);
  EXPECT_EQ(EntryText(L"UninstallString"), "\"" + folder + "\\Tamberly.exe\" /remove");
  EXPECT_EQ(EntryText(L"QuietUninstallString"), "\"" + folder + "\\Tamberly.exe\" /S /remove");
}

TEST_F(Procedures, TheEntryAndTheStartMenuShortcutComeAndGoWithTheInstallation) {
  Recorder pages;
  EXPECT_EQ(install::InstallProgram(folder_, pages), install::Outcome::kDone);
  ASSERT_TRUE(pages.messages.empty()) << pages.messages.front();
  ExpectTheEntryOf(folder_);
  const installed::Shortcut link = installed::ReadShortcut(startMenuLink_);
  ASSERT_TRUE(link.read) << startMenuLink_;
  EXPECT_EQ(link.target, folder_ + "\\Quorlane.exe");
  EXPECT_EQ(link.arguments, "");
  EXPECT_EQ(link.folder, folder_);
  EXPECT_EQ(link.icon, folder_ + "\\Quorlane.exe");
  EXPECT_EQ(link.iconIndex, 0);
  EXPECT_FALSE(link.description.empty());
  EXPECT_TRUE(installed::ReadShortcut(desktop_ + "QUORLANE.lnk").read);

  // An installation again puts back what was changed or lost since.
  HKEY entry = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, installed::kEntry, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &entry), 0);
  const DWORD one = 1;
  RegSetValueExW(entry, L"EstimatedSize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegSetValueExW(entry, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"0.1"), 8);
  RegDeleteValueW(entry, L"QuietUninstallString");
  RegCloseKey(entry);
  DeleteFileW(win::Wide(startMenuLink_).c_str());
  Touch("мой текст.txt");  // not the program's: its bytes are not counted as the program's
  Recorder again;
  EXPECT_EQ(install::InstallProgram(folder_, again), install::Outcome::kDone);
  DeleteFileW(win::Wide(folder_ + "\\мой текст.txt").c_str());
  ExpectTheEntryOf(folder_);
  EXPECT_TRUE(installed::ReadShortcut(startMenuLink_).read);

  // Removal takes all of it away.
  Recorder removal;
  EXPECT_EQ(install::RemoveProgram(folder_, removal), install::Outcome::kDone);
  EXPECT_EQ(removal.messages, Texts{"Программа удалена из реестра."});
  EXPECT_FALSE(installed::EntryExists());
  EXPECT_FALSE(install::FileExists(startMenuLink_));
  EXPECT_FALSE(install::FileExists(desktop_ + "QUORLANE.lnk"));
  EXPECT_FALSE(install::FolderExists(folder_));
}

TEST_F(Procedures, AnErrorAfterRegistrationLeavesNoSuccessBehind) {
  ASSERT_TRUE(install::MakeFolders(folder_ + "\\ARXIV.EXE"));  // a folder where the payload goes
  Recorder pages;
  EXPECT_THROW(install::InstallProgram(folder_, pages), std::runtime_error);
  ASSERT_FALSE(pages.statuses.empty());
  EXPECT_EQ(pages.statuses.back(), " Установка не выполнена");
  std::string path;
  EXPECT_FALSE(Recorded(&path));
  EXPECT_FALSE(install::FileExists(desktop_ + "QUORLANE.lnk"));
}

TEST_F(Procedures, AForeignArxivInTheFolderIsNeverRun) {
  ASSERT_TRUE(install::MakeFolders(folder_));
  ASSERT_TRUE(CopyFileW(win::Wide(PROBE_EXE).c_str(), win::Wide(folder_ + "\\ARXIV.EXE").c_str(), FALSE));
  Recorder pages;
  install::InstallProgram(folder_, pages);
  EXPECT_FALSE(install::FileExists(folder_ + "\\probe.txt"));  // the probe would leave this
  EXPECT_EQ(pages.statuses.back(), "Установка закончена");
  EXPECT_EQ(Files(), SortedInstalledFiles());
}

TEST_F(Procedures, ARecordedFolderThatCannotBeMadeStopsEverything) {
  ASSERT_TRUE(install::MakeFolders(root_));
  std::ofstream(win::Wide(root_ + "\\file").c_str()) << "x";
  folder_ = root_ + "\\file\\Quorlane";  // a file stands where a folder must be
  Recorder pages;
  EXPECT_EQ(install::InstallProgram(folder_, pages), install::Outcome::kFolderUnusable);
  EXPECT_EQ(pages.messages, (Texts{"Не удалось создать папку:\r\n" + folder_}));
  EXPECT_EQ(pages.statuses.back(), " Установка не выполнена");
  std::string path;
  EXPECT_FALSE(Recorded(&path));  // the record written a moment ago is taken back
  EXPECT_FALSE(install::FileExists(desktop_ + "QUORLANE.lnk"));
}

TEST_F(Procedures, AReadOnlyProgramFileIsNotDeletedButStillReplaced) {
  Recorder first;
  install::InstallProgram(folder_, first);
  ASSERT_EQ(first.statuses.back(), "Установка закончена");
  const std::wstring sample = win::Wide(folder_ + "\\Test1.txt");
  { std::ofstream(sample.c_str(), std::ios::binary) << "old"; }
  SetFileAttributesW(sample.c_str(), FILE_ATTRIBUTE_READONLY);
  Recorder pages;
  install::InstallProgram(folder_, pages);
  // Nothing is deleted before the payload has unpacked; the payload replaces it.
  EXPECT_TRUE(pages.messages.empty()) << pages.messages.front();
  EXPECT_EQ(pages.statuses.back(), "Установка закончена");
  EXPECT_EQ(Files(), SortedInstalledFiles());
  ExpectTheSixAsPacked(folder_);
}

// Stand-ins for refusals that Wine never makes: every open that may create (the writes') from
// the nth on is refused.
win::KeyOpener RefuseWritesFrom(int n) {
  auto count = std::make_shared<int>(0);
  return [count, n](HKEY parent, const std::wstring& name, REGSAM access, bool create, HKEY* key) {
    if (create && ++*count >= n) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    return win::OpenKeyDirect(parent, name, access, create, key);
  };
}

TEST_F(Procedures, RegistrationOutcomes) {
  const std::string admin =
      "Вероятно, у Вас нет прав администратора.\r\nВозможно, программа установится,\r\n"
      "но удалять ее придется \"вручную\"";
  struct Case {
    const char* what;
    win::KeyOpener open;
    bool wrote;
    Texts messages;
    std::string status;
  } cases[] = {
      {"written", win::OpenKeyDirect, true, {}, " Инсталляция выполнена успешно. Однако, подождите немного..."},
      {"path refused", RefuseWritesFrom(1), false, {admin}, " Инсталляция выполнена успешно, но без регистрации"},
      {"product key refused", RefuseWritesFrom(3), false, {admin}, " Инсталляция выполнена успешно, но без регистрации"},
      {"date refused", RefuseWritesFrom(4), false, {" Ошибка 2: -1"}, " Инсталляция выполнена успешно, но без регистрации"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteInstallRecord(product::kVendorKey, product::kProductKey);
    Recorder pages;
    EXPECT_EQ(install::RegisterInstallation(folder_, pages, c.open), c.wrote);
    EXPECT_EQ(pages.messages, c.messages);
    EXPECT_EQ(pages.statuses, Texts{c.status});
    EXPECT_EQ(pages.fontSizes, std::vector<int>{11});
    // Never a half record: the next run must not stop at a record without its date.
    std::string path;
    EXPECT_EQ(Recorded(&path), c.wrote);
  }
  // With a record there: shown, not written.
  ASSERT_EQ(WriteInstallPath(folder_), 1);
  ASSERT_EQ(WriteInstallDate(), 1);
  Recorder pages;
  EXPECT_FALSE(install::RegisterInstallation(folder_, pages, RefuseWritesFrom(1)));
  ASSERT_EQ(pages.statuses.size(), 1u);
  EXPECT_EQ(pages.statuses[0].rfind(" -> " + folder_ + " ", 0), 0u) << pages.statuses[0];
  EXPECT_TRUE(pages.messages.empty());
}

TEST_F(Procedures, NoFolderOrAMalformedOneIsRefused) {
  for (std::string dir : {std::string(), std::string("Quorlane"), std::string("\\Quorlane")}) {
    SCOPED_TRACE(dir);
    folder_ = dir;
    Recorder remove;
    install::RemoveProgram(folder_, remove);
    ASSERT_EQ(remove.messages.size(), 1u);
    EXPECT_EQ(remove.messages[0].rfind("Папка программы указана неверно", 0), 0u);
    EXPECT_TRUE(remove.listings.empty());
    Recorder prepare;
    install::HeldFolder held;
    EXPECT_FALSE(install::PrepareProgramFolder(folder_, prepare, held));
    EXPECT_EQ(prepare.messages, Texts{"Не удалось создать папку:\r\n" + dir});
  }
}

TEST_F(Procedures, RemovalKeepsTheUsersFilesAndTellsWhatHappened) {
  Recorder first;
  install::InstallProgram(folder_, first);
  Touch("мой текст.txt");
  Recorder pages;
  install::RemoveProgram(folder_, pages);
  // The already-installed page is shown what is left once the program files are gone.
  EXPECT_EQ(pages.listings, std::vector<Texts>{Texts{"мой текст.txt"}});
  EXPECT_EQ(pages.messages,
            (Texts{"Удаление неполное: возможно, у Вас нет прав администратора\r\nили в папке остались Ваши файлы",
                   "Программа удалена из реестра."}));
  EXPECT_EQ(Files(), Texts{"мой текст.txt"});
  std::string path;
  EXPECT_FALSE(Recorded(&path));
  // Both shortcuts went with the program: nothing is left for the user to delete.
  EXPECT_FALSE(install::FileExists(desktop_ + "QUORLANE.lnk"));
  EXPECT_FALSE(install::FileExists(install::GetSpecialFolderPath(nullptr, 1) + "Quorlane.lnk"));

  // A clean install removes whole; with the record gone already, no registry message.
  DeleteFileW(win::Wide(folder_ + "\\мой текст.txt").c_str());
  Recorder second;
  install::InstallProgram(folder_, second);
  DeleteInstallRecord(product::kVendorKey, product::kProductKey);
  Recorder clean;
  install::RemoveProgram(folder_, clean);
  EXPECT_TRUE(clean.messages.empty()) << clean.messages.front();
  EXPECT_FALSE(install::FolderExists(folder_));
}

// Everything an installation consists of, byte for byte: the folder's files, the record and the
// shortcut.
struct Snapshot {
  std::vector<std::pair<std::string, std::string>> files;
  std::string recordPath, recordDate, link;
  bool operator==(const Snapshot& o) const {
    return files == o.files && recordPath == o.recordPath && recordDate == o.recordDate && link == o.link;
  }
};

TEST_F(Procedures, AFailedReinstallLeavesTheInstallationAsItWas) {
  Recorder first;
  install::InstallProgram(folder_, first);
  ASSERT_EQ(first.statuses.back(), "Установка закончена");
  // An older version's files, as that version recorded them, so that a replaced one would show.
  std::vector<written_files::File> older;
  for (const char* name : product::kProgramFiles) {
    Touch(name);
    older.push_back({name, written_files::Hex(win::Sha256("mine")->data(), 32)});
  }
  older.push_back({product::kUninstaller,
                   written_files::Hex(win::Sha256(ReadAll(folder_ + "\\" + product::kUninstaller))->data(), 32)});
  ASSERT_TRUE(install::WriteRecordedFiles(older));
  auto take = [&] {
    Snapshot s;
    for (const std::string& name : Files()) s.files.emplace_back(name, ReadAll(folder_ + "\\" + name));
    ReadInstallRecord(s.recordPath, s.recordDate);
    s.link = ReadAll(desktop_ + "QUORLANE.lnk");
    return s;
  };
  const Snapshot before = take();
  ASSERT_FALSE(before.link.empty());
  {
    // Another program keeps the converter open and lets nobody replace it: the payload fails.
    win::File open = HoldConverterOpen();
    ASSERT_TRUE(open);
    Recorder again;
    install::InstallProgram(folder_, again);
    ASSERT_EQ(again.messages.size(), 1u);
    EXPECT_EQ(again.messages[0].rfind("Распаковка файлов программы не удалась (код 4)", 0), 0u) << again.messages[0];
    EXPECT_EQ(again.statuses.back(), " Установка не выполнена");
    EXPECT_TRUE(again.questions.empty());  // the recorded folder's files are ours
  }
  const Snapshot after = take();
  EXPECT_EQ(after.files, before.files);
  EXPECT_EQ(after.recordPath, before.recordPath);
  EXPECT_EQ(after.recordDate, before.recordDate);
  EXPECT_TRUE(after.link == before.link) << "the shortcut changed";
}

TEST_F(Procedures, FilesOfTheProgramsNamesThatAreNotOursAreReplacedOnlyWhenTheUserSaysSo) {
  ASSERT_TRUE(install::MakeFolders(folder_));
  Touch("Test1.txt");
  Touch("styles.css");
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Да" : "Нет");
    Recorder pages;
    pages.answer = yes;
    EXPECT_EQ(install::InstallProgram(folder_, pages),
              yes ? install::Outcome::kDone : install::Outcome::kForeignFilesKept);
    ASSERT_EQ(pages.questions.size(), 1u);
    EXPECT_NE(pages.questions[0].find("Test1.txt, styles.css"), std::string::npos) << pages.questions[0];
    EXPECT_NE(pages.questions[0].find(folder_), std::string::npos) << pages.questions[0];
    std::string path;
    if (!yes) {
      EXPECT_EQ(pages.statuses, Texts{" Установка не выполнена"});
      EXPECT_EQ(Files(), (Texts{"Test1.txt", "styles.css"}));
      EXPECT_EQ(ReadAll(folder_ + "\\Test1.txt"), "mine");
      EXPECT_FALSE(Recorded(&path));
      EXPECT_FALSE(install::FileExists(desktop_ + "QUORLANE.lnk"));
    } else {
      EXPECT_EQ(pages.statuses.back(), "Установка закончена");
      EXPECT_EQ(Files(), SortedInstalledFiles());
      ExpectTheSixAsPacked(folder_);
    }
  }
  // The recorded folder's files are the earlier installation's: no question.
  Recorder again;
  install::InstallProgram(folder_, again);
  EXPECT_TRUE(again.questions.empty());
}

TEST_F(Procedures, ARemovalThatCannotDeleteAFileKeepsTheRecordAndASecondOneFinishes) {
  Recorder first;
  install::InstallProgram(folder_, first);
  ASSERT_EQ(first.statuses.back(), "Установка закончена");
  {
    win::File open = HoldConverterOpen();
    ASSERT_TRUE(open);
    Recorder pages;
    EXPECT_EQ(install::RemoveProgram(folder_, pages), install::Outcome::kFilesLeft);
    ASSERT_EQ(pages.messages.size(), 1u);
    EXPECT_EQ(pages.messages[0].rfind("Не удалось удалить файлы программы:\r\nQuorlane.exe: ", 0), 0u) << pages.messages[0];
    EXPECT_NE(pages.messages[0].find("Закройте Quorlane"), std::string::npos);
    // The installer's copy stays with the record, for the removal that finishes the work.
    EXPECT_EQ(pages.listings, std::vector<Texts>{(Texts{"Quorlane.exe", product::kUninstaller})});
    std::string path;
    ASSERT_TRUE(Recorded(&path));
    EXPECT_EQ(path, folder_);
  }
  Recorder second;
  install::RemoveProgram(folder_, second);
  EXPECT_EQ(second.messages, Texts{"Программа удалена из реестра."});
  EXPECT_FALSE(install::FolderExists(folder_));
  std::string path;
  EXPECT_FALSE(Recorded(&path));
}

// The SID of a well-known account, made from its parts rather than from the text the installer uses.
std::vector<BYTE> WellKnownSid(DWORD first, DWORD second = 0) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID sid = nullptr;
  EXPECT_TRUE(AllocateAndInitializeSid(&nt, second ? 2 : 1, first, second, 0, 0, 0, 0, 0, 0, &sid));
  std::vector<BYTE> bytes(static_cast<const BYTE*>(sid), static_cast<const BYTE*>(sid) + GetLengthSid(sid));
  FreeSid(sid);
  return bytes;
}

struct Grant {
  std::vector<BYTE> sid;
  ACCESS_MASK mask;
  BYTE flags;
  bool operator==(const Grant& o) const { return sid == o.sid && mask == o.mask && flags == o.flags; }
};

std::vector<Grant> Grants(PACL dacl) {
  std::vector<Grant> grants;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    PSID sid = &allowed->SidStart;
    grants.push_back({std::vector<BYTE>(static_cast<const BYTE*>(sid), static_cast<const BYTE*>(sid) + GetLengthSid(sid)),
                      allowed->Mask, allowed->Header.AceFlags});
  }
  return grants;
}

TEST_F(Procedures, AFolderThatTheInstallerMakesIsChangeableOnlyByAdministrators) {
  // What the installer asks for when it makes a folder: Program Files' rights, not the parent's.
  win::Local security = install::ProtectedFolderSecurity();
  ASSERT_TRUE(security);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(security.Get(), &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED) << "inherits from its parent";
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(security.Get(), &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl);
  const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  const std::vector<Grant> expected = {
      {WellKnownSid(SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS), FILE_ALL_ACCESS, inherited},
      {WellKnownSid(SECURITY_LOCAL_SYSTEM_RID), FILE_ALL_ACCESS, inherited},
      {WellKnownSid(SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS), FILE_GENERIC_READ | FILE_GENERIC_EXECUTE,
       inherited},
  };
  EXPECT_TRUE(Grants(dacl) == expected);

  // And what the folder made has, read back: nobody but administrators and the system may write.
  Recorder pages;
  install::InstallProgram(folder_, pages);
  ASSERT_EQ(pages.statuses.back(), "Установка закончена");
  for (const std::string& made : {root_, folder_}) {
    SCOPED_TRACE(made);
    PSECURITY_DESCRIPTOR read = nullptr;
    PACL readDacl = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(win::Wide(made).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &readDacl, nullptr, &read),
              static_cast<DWORD>(ERROR_SUCCESS));
    win::Local owned(read);
    const ACCESS_MASK writes = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                               FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
    for (const std::vector<BYTE>& everybody :
         {WellKnownSid(SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS), WellKnownSid(SECURITY_AUTHENTICATED_USER_RID),
          WellKnownSid(SECURITY_INTERACTIVE_RID)})
      for (const Grant& grant : Grants(readDacl)) EXPECT_FALSE(grant.sid == everybody && (grant.mask & writes));
  }
}

TEST_F(Procedures, ALinkOnTheWayToTheProgramFolderIsRefusedAndNothingIsWrittenOrDeleted) {
  // Another user's folder, with a file of theirs under a program file's name.
  const std::string elsewhere = root_ + "\\чужая папка";
  ASSERT_TRUE(install::MakeFolders(elsewhere));
  std::ofstream(win::Wide(elsewhere + "\\Quorlane.exe").c_str()) << "theirs";
  struct Case {
    const char* what;
    std::string link, folder;
  } cases[] = {
      {"the program folder", folder_, folder_},
      {"a folder above it", root_ + "\\выше", root_ + "\\выше\\Quorlane"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const scratch::LinuxLink link(c.link, elsewhere);
    ASSERT_TRUE(link.ShownAsReparsePoint()) << "no link made";
    const std::string refusal =
        "Путь к папке программы проходит через ссылку (точку соединения или символическую ссылку):\r\n" + c.link +
        "\r\nЧерез ссылки установщик ничего не записывает и не удаляет. Выберите другую папку.";
    Recorder install;
    EXPECT_EQ(install::InstallProgram(c.folder, install), install::Outcome::kLinkRefused);
    EXPECT_EQ(install.messages, Texts{refusal});
    EXPECT_EQ(install.statuses, Texts{" Установка не выполнена"});
    std::string path;
    EXPECT_FALSE(Recorded(&path));
    EXPECT_FALSE(install::FileExists(desktop_ + "QUORLANE.lnk"));

    // A removal through a recorded folder that has become a link deletes nothing and keeps the record.
    ASSERT_EQ(WriteInstallPath(c.folder), 1);
    ASSERT_EQ(WriteInstallDate(), 1);
    Recorder remove;
    EXPECT_EQ(install::RemoveProgram(c.folder, remove), install::Outcome::kLinkRefused);
    EXPECT_EQ(remove.messages, Texts{refusal});
    EXPECT_TRUE(Recorded(&path));
    DeleteInstallRecord(product::kVendorKey, product::kProductKey);

    std::vector<std::string> left = install::ListFiles(elsewhere);
    EXPECT_EQ(left, Texts{"Quorlane.exe"});
    EXPECT_EQ(ReadAll(elsewhere + "\\Quorlane.exe"), "theirs");
  }
}

std::string Joined(const Texts& texts) {
  std::string text;
  for (const std::string& t : texts) text += t + "\n";
  return text;
}

// Who holds the program files, as the test says it: Wine's Restart Manager names nobody.
struct Holders : install::FileHolders {
  std::vector<programs_in_use::Program> listed;
  std::vector<Texts> asked;  // the files of each question put to it
  int closes = 0;
  std::function<void()> close;  // what closing the programs does
  std::vector<programs_in_use::Program> List(const Texts& files) override {
    asked.push_back(files);
    return listed;
  }
  bool Close(const Texts&) override {
    ++closes;
    if (close) close();
    listed.clear();
    return true;
  }
};

// Pages that nobody sees, as a run without pages has them.
struct QuietRecorder : Recorder {
  bool closeApplications = false;
  bool Quiet() const override { return true; }
  bool CloseApplications() const override { return closeApplications; }
  bool Ask(const std::string& question) override {
    questions.push_back(question);
    return false;
  }
};

TEST_F(Procedures, ProgramsHoldingProgramFilesAreNamedAndClosedOnlyOnTheUsersWord) {
  Recorder first;
  ASSERT_EQ(install::InstallProgram(folder_, first), install::Outcome::kDone);
  win::File converter = HoldConverterOpen();  // Quorlane runs
  ASSERT_TRUE(converter);
  Holders holders;
  holders.listed = {{"Quorlane", 4120, programs_in_use::Kind::kWindow}};
  holders.close = [&] { converter.Reset(); };

  // No: nothing is changed, nothing closed.
  ASSERT_TRUE(DeleteFileW(win::Wide(folder_ + "\\text1.gif").c_str()));
  Recorder no;
  no.answer = false;
  EXPECT_EQ(install::InstallProgram(folder_, no, nullptr, holders), install::Outcome::kProgramsRunning);
  ASSERT_EQ(no.questions.size(), 1u);
  EXPECT_EQ(no.questions[0],
            "Файлы программы заняты запущенными программами:\r\nQuorlane (процесс 4120)\r\nЗакрыть их и продолжить?");
  EXPECT_EQ(holders.closes, 0);
  EXPECT_FALSE(install::FileExists(folder_ + "\\text1.gif"));
  ASSERT_FALSE(holders.asked.empty());
  Texts asked = holders.asked[0];
  std::sort(asked.begin(), asked.end());
  Texts expected;
  for (const std::string& name : SortedProgramFiles())
    if (name != "text1.gif") expected.push_back(folder_ + "\\" + name);
  EXPECT_EQ(asked, expected);  // the program files that are there, by their full paths

  // Yes: closed, and the installation goes on over the freed file.
  Recorder yes;
  EXPECT_EQ(install::InstallProgram(folder_, yes, nullptr, holders), install::Outcome::kDone);
  EXPECT_EQ(holders.closes, 1);
  EXPECT_FALSE(converter);
  ExpectTheSixAsPacked(folder_);

  // Without pages: refused with the switch named, or, with /CLOSEAPPLICATIONS, closed unasked.
  holders.listed = {{"quorlane-cli.exe", 5000, programs_in_use::Kind::kConsole}};
  QuietRecorder quiet;
  EXPECT_EQ(install::RemoveProgram(folder_, quiet, holders), install::Outcome::kProgramsRunning);
  EXPECT_TRUE(quiet.questions.empty());
  ASSERT_EQ(quiet.messages.size(), 1u);
  EXPECT_NE(quiet.messages[0].find("quorlane-cli.exe (процесс 5000)"), std::string::npos);
  EXPECT_NE(quiet.messages[0].find("/CLOSEAPPLICATIONS"), std::string::npos);
  EXPECT_EQ(Files(), SortedInstalledFiles());
  QuietRecorder closing;
  closing.closeApplications = true;
  EXPECT_EQ(install::RemoveProgram(folder_, closing, holders), install::Outcome::kDone);
  EXPECT_EQ(holders.closes, 2);
  EXPECT_FALSE(install::FolderExists(folder_));

  // A service holding a file is named and never closed, whatever the switch (in a folder of its
  // own: the one just removed may still be going under Wine).
  folder_ = root_ + "\\Служба";
  Recorder again;
  ASSERT_EQ(install::InstallProgram(folder_, again), install::Outcome::kDone) << Joined(again.messages);
  holders.listed = {{"Windows Search", 900, programs_in_use::Kind::kService}};
  QuietRecorder service;
  service.closeApplications = true;
  EXPECT_EQ(install::RemoveProgram(folder_, service, holders), install::Outcome::kProgramsRunning);
  EXPECT_EQ(holders.closes, 2);
  EXPECT_EQ(Files(), SortedInstalledFiles());
}


#else  // a payload that fails

TEST_F(Procedures, AFailingPayloadIsNeverReportedAsFinished) {
  Recorder pages;
  EXPECT_EQ(install::InstallProgram(folder_, pages), install::Outcome::kUnpackFailed);
  ASSERT_FALSE(pages.statuses.empty());
  EXPECT_EQ(pages.statuses.back(), " Установка не выполнена");
  EXPECT_EQ(std::count(pages.statuses.begin(), pages.statuses.end(), "Установка закончена"), 0);
  EXPECT_EQ(pages.messages, Texts{"Распаковка файлов программы не удалась (код 7)."});
  // Nothing that would point at a folder without its program: no record, no shortcut, and no
  // payload file (the probe's own file is not ours to judge).
  std::string path;
  EXPECT_FALSE(Recorded(&path));
  EXPECT_FALSE(install::FileExists(desktop_ + "QUORLANE.lnk"));
  EXPECT_FALSE(install::FileExists(startMenuLink_));
  EXPECT_FALSE(installed::EntryExists());
  EXPECT_EQ(Files(), Texts{"probe.txt"});
}

TEST_F(Procedures, AFailingPayloadTakesBackOnlyWhatThisRunWrote) {
  // An earlier installation's record and shortcut: this run wrote neither of them.
  ASSERT_TRUE(install::MakeFolders(folder_));
  ASSERT_EQ(WriteInstallPath(folder_), 1);
  ASSERT_EQ(WriteInstallDate(), 1);
  ASSERT_TRUE(install::CreateShortcut(folder_ + "\\QUORLANE.EXE", desktop_ + "QUORLANE.lnk", folder_, "/H",
                                      folder_ + "\\QUORLANE.EXE", 0));
  Touch("мой текст.txt");
  const std::string link = ReadAll(desktop_ + "QUORLANE.lnk");
  Recorder pages;
  install::InstallProgram(folder_, pages);
  EXPECT_EQ(pages.statuses.back(), " Установка не выполнена");
  std::string path;
  EXPECT_TRUE(Recorded(&path));
  // A failed installation leaves the earlier one's shortcut as it was.
  EXPECT_TRUE(ReadAll(desktop_ + "QUORLANE.lnk") == link);
  EXPECT_EQ(Files(), (Texts{"probe.txt", "мой текст.txt"}));
}

TEST_F(Procedures, EachKindOfUnpackFailureIsToldApart) {
  ASSERT_TRUE(install::MakeFolders(folder_));
  std::vector<std::string> told;
  for (int code = 1; code <= 6; ++code) {
    SCOPED_TRACE(code);
    std::ofstream(win::Wide(folder_ + "\\probe-exit.txt").c_str()) << code;
    install::ExtractResourceToFile("EXEFILE", "ARXIV", folder_ + "\\ARXIV.EXE");
    Recorder pages;
    install::HeldFolder held;
    ASSERT_EQ(held.Hold(folder_), install::HeldFolder::Outcome::Held);
    EXPECT_FALSE(install::RunPayload(held, pages));
    ASSERT_EQ(pages.messages.size(), 1u);
    const std::string head = "Распаковка файлов программы не удалась (код " + std::to_string(code) + "):\r\n";
    EXPECT_EQ(pages.messages[0].rfind(head, 0), 0u) << pages.messages[0];
    EXPECT_GT(pages.messages[0].size(), head.size() + 10) << "a reason follows";
    told.push_back(pages.messages[0].substr(head.size()));
  }
  std::sort(told.begin(), told.end());
  EXPECT_EQ(std::unique(told.begin(), told.end()), told.end()) << "two kinds worded alike";
  EXPECT_NE(told.end(), std::find_if(told.begin(), told.end(), [](const std::string& t) {
              return t.find("не хватает места") != std::string::npos;
            }));
}

TEST_F(Procedures, AChangedPayloadFileIsNeverStarted) {
  ASSERT_TRUE(install::MakeFolders(folder_));
  // Our payload (the probe here) with one byte more: a program that would still run.
  std::string changed = ReadAll(PROBE_EXE) + "x";
  ASSERT_GT(changed.size(), 1000u);
  std::ofstream(win::Wide(folder_ + "\\arxiv.exe").c_str(), std::ios::binary) << changed;
  Recorder pages;
  install::HeldFolder held;
  ASSERT_EQ(held.Hold(folder_), install::HeldFolder::Outcome::Held);
  EXPECT_FALSE(install::RunPayload(held, pages));
  EXPECT_EQ(pages.messages, Texts{"Файл распаковки ARXIV.EXE в папке программы был изменён или подменён,\r\n"
                                  "поэтому он не запущен:\r\n" + folder_});
  EXPECT_FALSE(install::FileExists(folder_ + "\\probe.txt"));  // the probe would leave this

  // The same file as it should be runs (and fails as the probe does).
  std::ofstream(win::Wide(folder_ + "\\arxiv.exe").c_str(), std::ios::binary | std::ios::trunc)
      << changed.substr(0, changed.size() - 1);
  Recorder again;
  EXPECT_FALSE(install::RunPayload(held, again));
  EXPECT_EQ(again.messages, Texts{"Распаковка файлов программы не удалась (код 7)."});
  EXPECT_TRUE(install::FileExists(folder_ + "\\probe.txt"));
}

#endif

}  // namespace
