// Quorlane: prepares text files for a hand-held player that shows N characters per line.
#include "UnMain.h"

#include <windows.h>

#include <exception>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {  // arguments (the shortcut's "/H") are ignored
  win::Application application;
  application.SetTitle("Тексты для плейера");
  application.SetHelpFile("QUORLANE.HLP");
  try {
    frmMain1 = std::make_unique<TfrmMain1>(application);
  } catch (const std::exception& e) {
    // Without its window the program could only wait for ever: say why and end.
    win::ShowMessage(nullptr, e.what(), application.Title(), MB_OK | MB_ICONERROR);
    return 1;
  }
  int code = application.Run(frmMain1->Handle());
  frmMain1.reset();
  return code;
}
