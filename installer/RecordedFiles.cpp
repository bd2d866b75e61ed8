#include "installer/RecordedFiles.h"

#include <windows.h>

#include <stdexcept>

#include "installer/Product.h"

namespace install {

namespace {
// The record's own view (installer/InstallRecord.cpp): the 32-bit one.
constexpr REGSAM kView = KEY_WOW64_32KEY;
}  // namespace

RecordedFiles ReadRecordedFiles(const win::KeyOpener& open) {
  win::Registry reg(HKEY_LOCAL_MACHINE, KEY_READ | kView, open);
  if (!reg.OpenKey(product::kSoftwareKey, false) || !reg.OpenKey(product::kVendorKey, false) ||
      !reg.OpenKey(product::kProductKey, false))
    return {};
  RecordedFiles recorded;
  try {
    const auto entries = reg.ReadStrings(product::kWrittenFilesValue);
    if (!entries) return recorded;
    const auto files = written_files::Parse(*entries);
    recorded.state = files ? RecordedFiles::State::Listed : RecordedFiles::State::Damaged;
    if (files) recorded.files = *files;
  } catch (const std::runtime_error&) {
    recorded.state = RecordedFiles::State::Damaged;
  }
  return recorded;
}

bool WriteRecordedFiles(const std::vector<written_files::File>& files, const win::KeyOpener& open) {
  win::Registry reg(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS | kView, open);
  return reg.OpenKey(product::kSoftwareKey, false) && reg.OpenKey(product::kVendorKey, false) &&
         reg.OpenKey(product::kProductKey, false) &&
         reg.WriteStrings(product::kWrittenFilesValue, written_files::Entries(files));
}

}  // namespace install
