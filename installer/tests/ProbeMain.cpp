// A stand-in child process for the tests: leaves a file in its current folder and ends with 7,
// or with the number written in probe-exit.txt there.
// Started under a name that begins with "hang", it never ends by itself.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring name = self;
  name = name.substr(name.find_last_of(L'\\') + 1);
  if (_wcsnicmp(name.c_str(), L"hang", 4) == 0) {
    Sleep(INFINITE);
    return 0;
  }
  HANDLE f = CreateFileW(L"probe.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(f);
  int code = 7;
  if (FILE* exit = _wfopen(L"probe-exit.txt", L"r")) {
    if (fscanf(exit, "%d", &code) != 1) code = 7;
    fclose(exit);
  }
  return code;
}
