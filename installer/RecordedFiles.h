// The list of written files kept with the installation record (installer/WrittenFiles.h), in the
// record's registry view.
#pragma once

#include <string>
#include <vector>

#include "installer/WrittenFiles.h"
#include "win32/Registry.h"

namespace install {

struct RecordedFiles {
  enum class State {
    Absent,   // no list: an installation recorded before lists were kept, or none at all
    Damaged,  // a list that cannot be read: it vouches for no file
    Listed,
  };
  State state = State::Absent;
  std::vector<written_files::File> files;
};

RecordedFiles ReadRecordedFiles(const win::KeyOpener& open = win::OpenKeyDirect);
// Beside the record's other values; false when it could not be written.
bool WriteRecordedFiles(const std::vector<written_files::File>& files,
                        const win::KeyOpener& open = win::OpenKeyDirect);

}  // namespace install
