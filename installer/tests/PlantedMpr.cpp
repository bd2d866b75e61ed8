// A DLL named mpr.dll that the tests put beside the installer, as someone might in a Downloads
// folder: were it ever loaded, the drive list would name every network drive after it.
#include <windows.h>

extern "C" __declspec(dllexport) DWORD WINAPI WNetGetConnectionW(LPCWSTR, LPWSTR remote, LPDWORD size) {
  static const wchar_t kName[] = L"\\\\planted\\share";
  const DWORD needed = sizeof kName / sizeof kName[0];
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  lstrcpynW(remote, kName, static_cast<int>(needed));
  return NO_ERROR;
}
