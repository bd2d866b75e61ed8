// Screen resolution and fonts: layouts are designed at 96 DPI and scaled to the screen's.
#pragma once

#include "win32/Dpi.h"
#include "win32/Handles.h"

#include <string>

namespace win {

// A font as a form description gives it. height is a LOGFONT height in pixels at 96 DPI
// (negative: the character height); 0 takes the size of the system's message font, and an empty
// face takes its face.
struct FontChoice {
  std::string face;
  int height = 0;
};

int Scale(int pixelsAt96, int dpi);

Gdi MakeFont(const FontChoice& choice, int dpi);
// The system's message-font face at a size in points, for a window at this DPI.
Gdi MakeFontOfPoints(int points, int dpi);

}  // namespace win
