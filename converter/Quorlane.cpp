// Quorlane: prepares text files for a hand-held player that shows N characters per line.
#include "converter/MainWindow.h"
#include "converter/WindowMessages.h"
#include "converter/WindowStart.h"
#include "win32/FileSystem.h"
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
  const win::Local list(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!list) return {};
  const LPWSTR* argv = static_cast<const LPWSTR*>(list.Get());
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win::Utf8(argv[i]));
  std::vector<std::string> files;
  for (const std::string& file : window_start::SourceFiles(arguments)) {
    const std::wstring full = win::FullPath(win::Wide(file));
    files.push_back(full.empty() ? file : win::Utf8(full));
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
