// A picture of a window as the screen shows it, saved for a person to look at.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace uidriver {

// Saves the window's rectangle of the screen (its frame included) as a PNG file. Needs COM on
// the calling thread. Throws std::runtime_error when the picture cannot be taken or written.
void SaveScreenshot(HWND window, const std::wstring& pngFile);

// A rectangle of the screen in screen coordinates, as 32-bit pixels row by row from the top.
// Throws std::runtime_error when the screen cannot be read.
std::vector<BYTE> ScreenPixels(const RECT& rect);

}  // namespace uidriver
