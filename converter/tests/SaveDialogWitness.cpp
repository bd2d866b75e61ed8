// A hook that a window test sets on Quorlane.exe's window thread: when the save dialog is being
// destroyed, it writes what a folder holds at that moment into memory that the test shares with
// it. The test learns what the program had made before its save dialog was gone, whatever the
// timing of either process.
#include "converter/tests/SaveDialogWitness.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

const wchar_t kSaveTitle[] = L"Задайте имя для преобразованного файла ";

bool IsSaveDialog(HWND window) {
  wchar_t name[16] = {}, title[128] = {};
  GetClassNameW(window, name, 16);
  GetWindowTextW(window, title, 128);
  return std::wcscmp(name, L"#32770") == 0 && std::wcscmp(title, kSaveTitle) == 0;
}

void Witness() {
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, save_dialog_witness::kMappingName);
  if (!mapping) return;
  auto* shared = static_cast<save_dialog_witness::Shared*>(
      MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(save_dialog_witness::Shared)));
  if (shared && shared->destroyed == 0) {
    std::wstring pattern = std::wstring(shared->folder) + L"\\*";
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    size_t at = 0;
    shared->entries[at++] = L'|';
    const size_t room = sizeof shared->entries / sizeof shared->entries[0];
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const size_t length = std::wcslen(found.cFileName);
        if (at + length + 2 > room) break;
        std::wmemcpy(shared->entries + at, found.cFileName, length);
        at += length;
        shared->entries[at++] = L'|';
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
    shared->entries[at] = L'\0';
    InterlockedExchange(&shared->destroyed, 1);
  }
  if (shared) UnmapViewOfFile(shared);
  CloseHandle(mapping);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK SaveDialogWitnessHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && message && message->message == WM_DESTROY && IsSaveDialog(message->hwnd)) Witness();
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
