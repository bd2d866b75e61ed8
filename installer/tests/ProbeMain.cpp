// A stand-in child process for the tests: leaves a file in its current folder and ends with 7.
#include <windows.h>

int main() {
  HANDLE f = CreateFileW(L"probe.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(f);
  return 7;
}
