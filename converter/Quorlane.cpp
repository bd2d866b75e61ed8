// Quorlane: prepares text files for a hand-held player that shows N characters per line.
#include "converter/MainWindow.h"
#include "converter/WindowMessages.h"
#include "converter/WindowStart.h"
#include "win32/Handles.h"
#include "win32/Text.h"

#include <windows.h>
#include <shellapi.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

// The program's arguments, its own path left out. A file is named in full: the file dialogs move
// the current folder that a relative name would be read against.
std::vector<std::string> HandedFiles() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return {};
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win::Utf8(argv[i]));
  LocalFree(argv);
  std::vector<std::string> files;
  for (const std::string& file : window_start::SourceFiles(arguments)) {
    const std::wstring name = win::Wide(file);
    std::wstring full(GetFullPathNameW(name.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length = full.empty() ? 0 : GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()),
                                                             full.data(), nullptr);
    files.push_back(length > 0 && length < full.size() ? win::Utf8(full.substr(0, length)) : file);
  }
  return files;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  win::ComApartment com;  // the save dialog is a COM object of the window's thread; outlives the window
  win::Application application(window_messages::kLayerTexts);
  application.SetTitle("Тексты для плейера");
  application.SetHelpFile("QUORLANE.HLP");
  std::optional<MainWindow> window;  // ends before the application that it belongs to
  try {
    window.emplace(application, HandedFiles());
  } catch (const std::exception& e) {
    // Without its window the program could only wait for ever: say why and end.
    win::ShowMessage(nullptr, e.what(), application.Title(), MB_OK | MB_ICONERROR);
    return 1;
  }
  return application.Run(window->Handle());
}
