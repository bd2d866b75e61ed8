// Quorlane: prepares text files for a hand-held player that shows N characters per line.
#include "MainWindow.h"

#include <windows.h>

#include <exception>
#include <optional>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {  // arguments (the shortcut's "/H") are ignored
  win::Application application;
  application.SetTitle("Тексты для плейера");
  application.SetHelpFile("QUORLANE.HLP");
  std::optional<MainWindow> window;  // ends before the application that it belongs to
  try {
    window.emplace(application);
  } catch (const std::exception& e) {
    // Without its window the program could only wait for ever: say why and end.
    win::ShowMessage(nullptr, e.what(), application.Title(), MB_OK | MB_ICONERROR);
    return 1;
  }
  return application.Run(window->Handle());
}
