// The program entry of an installer that, when the program folder's copy hands over, tries what
// another user's program could on the copy it has written in the temporary folder before the
// copy is started: write into it, put another file in its place, delete it. What each attempt
// gave is written, one line each (1 when it succeeded), into "held-copy.txt" in the temporary
// folder, for its test to read.
#include "installer/Handover.h"
#include "installer/RunTamberly.h"
#include "win32/Handles.h"
#include "win32/Text.h"

#include <windows.h>

#include <fstream>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  install::UseBeforeCopyStart([](const std::string& copy) {
    const std::wstring path = win::Wide(copy);
    win::File written(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    const bool wrote = static_cast<bool>(written);
    written.Reset();
    const bool moved = MoveFileExW(path.c_str(), (path + L".moved").c_str(), 0) != FALSE;
    if (moved) MoveFileExW((path + L".moved").c_str(), path.c_str(), 0);
    const bool deleted = DeleteFileW(path.c_str()) != FALSE;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::ofstream((std::wstring(temp) + L"held-copy.txt").c_str(), std::ios::binary) << wrote << "\n" << moved << "\n" << deleted << "\n";
  });
  return RunTamberly(nullptr);
}
