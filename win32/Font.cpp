#include "win32/Font.h"

#include "win32/Text.h"

namespace win {

namespace {
Gdi Make(LOGFONTW font, const std::string& face) {
  if (!face.empty()) {
    std::wstring wide = Wide(face);
    lstrcpynW(font.lfFaceName, wide.c_str(), LF_FACESIZE);
  }
  font.lfWidth = 0;
  font.lfCharSet = DEFAULT_CHARSET;
  return Gdi(CreateFontIndirectW(&font));
}
}  // namespace

int Scale(int pixelsAt96, int dpi) { return MulDiv(pixelsAt96, dpi, 96); }

Gdi MakeFont(const FontChoice& choice, int dpi) {
  LOGFONTW font = MessageFontForDpi(dpi);
  if (choice.height != 0) font.lfHeight = Scale(choice.height, dpi);
  return Make(font, choice.face);
}

Gdi MakeFontOfPoints(int points, int dpi) {
  LOGFONTW font = MessageFontForDpi(dpi);
  font.lfHeight = -MulDiv(points, dpi, 72);
  return Make(font, {});
}

}  // namespace win
