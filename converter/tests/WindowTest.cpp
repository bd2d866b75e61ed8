#include "Driver.h"
#include "Text.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <cstdio>
namespace fs = std::filesystem;
using namespace uidriver;
std::wstring gQuorlane;
static ULONGLONG t0 = GetTickCount64();
#define T(...) (printf("%6llu ", GetTickCount64() - t0), printf(__VA_ARGS__), fflush(stdout))
TEST(Window, Experiment) {
  fs::path folder = fs::temp_directory_path() / L"Квор лейн опыт";
  fs::create_directories(folder);
  fs::copy_file(gQuorlane, folder / L"Quorlane.exe", fs::copy_options::overwrite_existing);
  { std::ofstream f(folder / L"Мой текст.txt", std::ios::binary); std::string line(60, 'a'); line += "\r\n"; for (int i = 0; i < 64*1024*1024/62; ++i) f << line; }
  T("start\n");
  Program p((folder / L"Quorlane.exe").wstring(), fs::temp_directory_path().wstring());
  HWND main = WaitTopWindow(p.Id(), L"TfrmMain1", L"    Тексты для плейера");
  T("main\n");
  HWND sb = FindChild(main, L"msctls_statusbar32");
  HWND btn = FindChild(main, L"Button", L"Выбрать файл и преобразовать ");
  HWND pb = FindChild(main, L"msctls_progress32");
  auto status = [&]{ return win::Utf8(StatusText(sb)); };
  WaitUntil([&]{ return !StatusText(sb).empty(); });
  T("status0 [%s]\n", status().c_str());
  for (int round = 0; round < 2; ++round) {
  Click(btn);
  HWND od = WaitFileDialog(p.Id(), L"Выберите текстовый файл для преобразования");
  T("open\n");
  AcceptFileDialog(od, round ? L"Z:\\proc\\self\\mem" : (folder / L"Мой текст.txt").wstring());
  HWND sd = WaitFileDialog(p.Id(), L"Задайте имя для преобразованного файла ");
  T("save\n");
  AcceptFileDialog(sd, round ? L"" : L"Z:\\dev\\full");
  HWND q = WaitMessageBox(p.Id(), 3000);
  T("box %p [%s]\n", (void*)q, q ? win::Utf8(MessageBoxText(q)).c_str() : "");
  if (q && GetDlgItem(q, 6)) { PressButton(q, 6);
  q = WaitMessageBox(p.Id(), 20000); }
  T("box %p [%s] pb %d\n", (void*)q, q ? win::Utf8(MessageBoxText(q)).c_str() : "", IsWindowVisible(pb));
  if (q) PressButton(q, IDOK);
  WaitUntil([&]{ return IsWindowVisible(btn) && !FindMessageBox(p.Id()); });
  T("idle\n");
  }
  for (auto& e : fs::directory_iterator(folder)) printf("file %s %llu\n", win::Utf8(e.path().filename().wstring()).c_str(), (unsigned long long)e.file_size());
  Click(btn);
  HWND od = WaitFileDialog(p.Id(), L"Выберите текстовый файл для преобразования");
  AcceptFileDialog(od, (folder / L"Мой текст.txt").wstring());
  HWND sd = WaitFileDialog(p.Id(), L"Задайте имя для преобразованного файла ");
  T("save\n");
  AcceptFileDialog(sd);
  WaitUntil([&]{ return IsWindowVisible(pb); });
  T("converting\n");
  Click(FindChild(main, L"Button", L"Выход"));
  bool ended = p.WaitExit(60000);
  T("exit %d code %lu\n", ended, p.ExitCode());
  for (auto& e : fs::directory_iterator(folder)) printf("file %s %llu\n", win::Utf8(e.path().filename().wstring()).c_str(), (unsigned long long)e.file_size());
  fs::remove_all(folder);
  // no display
  std::wstring env;
  for (const wchar_t* e = GetEnvironmentStringsW(); *e; e += wcslen(e) + 1) if (wcsncmp(e, L"DISPLAY=", 8)) { env += e; env.push_back(0); } else { env += L"DISPLAY=:9999"; env.push_back(0); }
  env.push_back(0);
  T("nodisplay start\n");
  Program nd(gQuorlane, L"", env);
  bool e2 = nd.WaitExit(20000);
  T("nodisplay exit %d code %lu\n", e2, nd.ExitCode());
}
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) gQuorlane = WindowsPath(argv[argc - 1]);
  return RUN_ALL_TESTS();
}
