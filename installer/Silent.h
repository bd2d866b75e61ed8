// Tamberly without pages: /S installs, /S /remove removes, with no window and no box. The same
// procedures run as from the pages; what they would have shown is dropped, a question that would
// have been asked is answered No, and the outcome becomes the exit code.
#pragma once

#include "installer/CommandLine.h"
#include "installer/Install.h"

namespace install {

// The exit code of a silent installation or removal.
int RunSilent(const tamberly::Command& command, const BeforePayloadStart& beforePayloadStart = nullptr);

}  // namespace install
