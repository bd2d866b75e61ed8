#include "Font.h"

#include "Text.h"

namespace win {

namespace {
LOGFONTW MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    return metrics.lfMessageFont;
  LOGFONTW font{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  return font;
}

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

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int Scale(int pixelsAt96, int dpi) { return MulDiv(pixelsAt96, dpi, 96); }

Gdi MakeFont(const FontChoice& choice, int dpi) {
  LOGFONTW font = MessageFont();
  if (choice.height != 0) font.lfHeight = Scale(choice.height, dpi);
  return Make(font, choice.face);
}

Gdi MakeFontOfPoints(int points, int dpi) {
  LOGFONTW font = MessageFont();
  font.lfHeight = -MulDiv(points, dpi, 72);
  return Make(font, {});
}

}  // namespace win
