// The program entry of an installer whose rule over folders' rights is handed the descriptors
// that a test plants for them, as the real Windows folders it stands for would have them; Wine
// keeps none of its own. A folder with no descriptor planted is read as the program reads it.
// The planted ones: HKEY_CURRENT_USER\Software\Zembrook\Tests\Descriptors, a value named by the
// folder's path in lower case, holding its SDDL.
#include "installer/FolderChecks.h"
#include "installer/RunTamberly.h"
#include "installer/tests/PlantedRights.h"
#include "win32/Security.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  install::UseDescriptorReader([](HANDLE folder, const std::wstring& path) {
    const std::string planted = planted_rights::Read(path);
    return planted.empty() ? win::DescriptorSddl(folder) : planted;
  });
  return RunTamberly(nullptr);
}
