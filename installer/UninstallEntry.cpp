#include "installer/UninstallEntry.h"

#include "installer/Product.h"

#include <windows.h>


namespace install {

namespace {

// The record's view: the 32-bit release and a 64-bit build meet the same entry.
constexpr REGSAM kView = KEY_WOW64_32KEY;

std::string Uninstaller(const std::string& programFolder) {
  return "\"" + programFolder + "\\" + product::kUninstaller + "\"";
}

// Today in the local calendar, as the entry keeps it: yyyymmdd.
std::string Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return std::to_string(now.wYear * 10000 + now.wMonth * 100 + now.wDay);
}

}  // namespace

std::string UninstallCommand(const std::string& programFolder) { return Uninstaller(programFolder) + " /remove"; }

std::string QuietUninstallCommand(const std::string& programFolder) {
  return Uninstaller(programFolder) + " /S /remove";
}

bool WriteUninstallEntry(const std::string& programFolder, uint32_t sizeKiB, const win::KeyOpener& open) {
  win::Registry reg(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS | kView, open);
  if (!reg.OpenKey(product::kSoftwareKey, false) || !reg.OpenKey(product::kUninstallKey, true) ||
      !reg.OpenKey(product::kEntryKey, true))
    return false;
  const std::string converter = programFolder + "\\" + product::kProgramFiles[0];
  return reg.WriteString("DisplayName", product::kDisplayName) && reg.WriteString("DisplayVersion", QUORLANE_VERSION) &&
         reg.WriteString("Publisher", product::kPublisher) && reg.WriteString("InstallLocation", programFolder) &&
         reg.WriteString("DisplayIcon", converter + ",0") && reg.WriteDword("EstimatedSize", sizeKiB) &&
         reg.WriteString("InstallDate", Today()) && reg.WriteDword("NoModify", 1) && reg.WriteDword("NoRepair", 1) &&
         reg.WriteString("UninstallString", UninstallCommand(programFolder)) &&
         reg.WriteString("QuietUninstallString", QuietUninstallCommand(programFolder));
}

bool DeleteUninstallEntry(const win::KeyOpener& open) {
  win::Registry reg(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS | kView, open);
  if (reg.OpenKey(product::kSoftwareKey, false) && reg.OpenKey(product::kUninstallKey, false))
    return reg.DeleteKey(product::kEntryKey) || reg.LastError() == ERROR_FILE_NOT_FOUND;
  return reg.LastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace install
