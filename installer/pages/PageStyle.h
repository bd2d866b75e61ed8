// What the four pages share in their looks: the installer's picture and the font of every page.
#pragma once

#include "win32/Font.h"

// The name of the picture's bitmap resource (Tamberly.rc).
inline constexpr char kInstallerPicture[] = "INSTALLER";
inline const win::FontChoice kPageFont{"Tahoma", -15};
