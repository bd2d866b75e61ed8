// Tamberly's texts that the thin layer shows on its behalf (a window that cannot be made, the
// installer's picture missing, an error without words of its own; the installer opens no file
// dialog). Plain C++, so that the tests check them natively.
#pragma once

#include "win32/LayerTexts.h"

namespace installer_messages {

// For the installer's Application, and so for its pages.
extern const win::LayerTexts kLayerTexts;

}  // namespace installer_messages
