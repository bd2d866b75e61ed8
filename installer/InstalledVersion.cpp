#include "installer/InstalledVersion.h"

#include "installer/Product.h"
#include "installer/Version.h"
#include "win32/Text.h"

#include <windows.h>

#include <exception>

namespace install {

namespace {

// The program's file is read as data, never loaded to run: nothing of it executes.
std::string FileVersion(const std::string& path) {
  HMODULE module = LoadLibraryExW(win::Wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return "";
  std::string text;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));  // RT_VERSION
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data) {
    const auto read = version::FromVersionResource({static_cast<const char*>(data), SizeofResource(module, found)});
    if (read) text = read->Text();
  }
  FreeLibrary(module);
  return text;
}

}  // namespace

InstalledVersions ReadInstalledVersions(const std::string& programFolder, const win::KeyOpener& open) {
  InstalledVersions versions;
  // The record's view, where the entry is written.
  win::Registry reg(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WOW64_32KEY, open);
  try {
    if (reg.OpenKey(product::kSoftwareKey, false) && reg.OpenKey(product::kUninstallKey, false) &&
        reg.OpenKey(product::kEntryKey, false))
      versions.entry = reg.ReadString("DisplayVersion");
  } catch (const std::exception&) {
    // A value of another type is no version: the converter's own is then what counts.
  }
  if (!programFolder.empty()) versions.converter = FileVersion(programFolder + "\\" + product::kProgramFiles[0]);
  return versions;
}

}  // namespace install
