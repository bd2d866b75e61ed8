#include "InstallSteps.h"

#include <gtest/gtest.h>

#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Handles.h"
#include "Driver.h"
#include "Text.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(win::Wide(path).c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class InstallSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    dir_ = win::Utf8(temp) + "Шаги установки " + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(install::MakeFolders(dir_ + "\\вложенная\\папка"));
  }
  void TearDown() override {
    uidriver::RemoveTree(dir_);
    CoUninitialize();
  }
  std::string dir_;
};

TEST_F(InstallSteps, ShortcutReadsBackThroughTheShell) {
  std::string desktop = install::GetSpecialFolderPath(nullptr, 0);
  ASSERT_FALSE(desktop.empty());
  EXPECT_EQ(desktop.back(), '\\');
  EXPECT_TRUE(install::FolderExists(desktop));

  const std::string target = dir_ + "\\QUORLANE.EXE";
  const std::string link = dir_ + "\\QUORLANE.lnk";
  ASSERT_TRUE(install::CreateShortcut(target, link, dir_, "/H", target, 0));

  win::Com<IShellLinkW> shell;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                            shell.PutVoid()));
  win::Com<IPersistFile> file;
  ASSERT_HRESULT_SUCCEEDED(shell->QueryInterface(IID_IPersistFile, file.PutVoid()));
  ASSERT_HRESULT_SUCCEEDED(file->Load(win::Wide(link).c_str(), STGM_READ));
  wchar_t text[1024];
  ASSERT_HRESULT_SUCCEEDED(shell->GetPath(text, 1024, nullptr, SLGP_RAWPATH));
  EXPECT_EQ(win::Utf8(text), target);
  ASSERT_HRESULT_SUCCEEDED(shell->GetArguments(text, 1024));
  EXPECT_EQ(win::Utf8(text), "/H");
  ASSERT_HRESULT_SUCCEEDED(shell->GetWorkingDirectory(text, 1024));
  EXPECT_EQ(win::Utf8(text), dir_);
  int icon = -1;
  ASSERT_HRESULT_SUCCEEDED(shell->GetIconLocation(text, 1024, &icon));
  EXPECT_EQ(win::Utf8(text), target);
  EXPECT_EQ(icon, 0);
}

TEST_F(InstallSteps, ResourceIsWrittenAfreshByteForByte) {
  const std::string out = dir_ + "\\ARXIV.EXE";
  { std::ofstream(win::Wide(out).c_str(), std::ios::binary) << std::string(100000, 'x'); }  // a stale, longer file
  install::ExtractResourceToFile("EXEFILE", "STEPSDATA", out);
  std::string expected = ReadAll(RES_BMP);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadAll(out), expected);
  EXPECT_THROW(install::ExtractResourceToFile("EXEFILE", "NOSUCH", out), std::runtime_error);
}

TEST_F(InstallSteps, RunsInItsFolderAndReportsTheExitCode) {
  const std::string probe = dir_ + "\\probe program.exe";
  ASSERT_TRUE(CopyFileW(win::Wide(PROBE_EXE).c_str(), win::Wide(probe).c_str(), FALSE));
  install::ProcessResult r = install::RunAndWait(probe, dir_, 60000);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 7u);
  EXPECT_TRUE(install::FileExists(dir_ + "\\probe.txt"));

  EXPECT_FALSE(install::RunAndWait(dir_ + "\\missing.exe", dir_, 1000).started);
}

TEST_F(InstallSteps, ListsPlainFilesOnly) {
  for (const char* name : {"a.txt", "Скрытый.txt"}) std::ofstream(win::Wide(dir_ + "\\" + name).c_str()) << "x";
  SetFileAttributesW(win::Wide(dir_ + "\\Скрытый.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  std::vector<std::string> names = install::ListFiles(dir_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "Скрытый.txt"}));  // no "вложенная", ".", ".."
  EXPECT_TRUE(install::ListFiles(dir_ + "\\нет такой").empty());
}

TEST_F(InstallSteps, MakesFoldersWithTheirParents) {
  EXPECT_TRUE(install::MakeFolders(dir_ + "\\a\\b\\c\\"));
  EXPECT_TRUE(install::FolderExists(dir_ + "\\a\\b\\c"));
  EXPECT_TRUE(install::MakeFolders(dir_));  // already there
  EXPECT_FALSE(install::MakeFolders(""));
  EXPECT_FALSE(install::MakeFolders(dir_ + "\\bad|name"));
  // A file in the way of a folder.
  std::ofstream(win::Wide(dir_ + "\\file").c_str()) << "x";
  EXPECT_FALSE(install::MakeFolders(dir_ + "\\file\\sub"));
}

}  // namespace
