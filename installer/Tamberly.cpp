// Tamberly: installs Quorlane into a folder of the user's choice, or removes it again.
#include "installer/RunTamberly.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunTamberly(nullptr); }
