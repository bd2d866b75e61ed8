#include "installer/InstallSteps.h"

#include <string>

#include "installer/ProgramFolder.h"
#include "win32/FileSystem.h"
#include "win32/Handles.h"
#include "win32/Text.h"

namespace install {

std::string MakePrivateTempFolder() {
  const std::wstring temp = win::TempFolder();
  if (temp.empty()) return "";
  win::Local security = ProtectedFolderSecurity();
  if (!security) return "";
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security.Get(), FALSE};
  // A name that is taken belongs to somebody else: only a folder this call made is used.
  for (int attempt = 0; attempt < 100; ++attempt) {
    LARGE_INTEGER tick;
    QueryPerformanceCounter(&tick);
    const std::wstring folder =
        temp + win::Wide("Tamberly-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(static_cast<unsigned long long>(tick.QuadPart) % 1000000007ULL));
    if (CreateDirectoryW(folder.c_str(), &attributes)) return win::Utf8(folder);
    if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

}  // namespace install
