#include "win32/Dpi.h"

#include "win32/Handles.h"

namespace win {

namespace {
// A function of a DLL in System32, or nullptr when this Windows lacks the DLL or the function.
// A DLL that these functions load stays loaded for the life of the process.
template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name) {
  HMODULE module = GetModuleHandleW(dll);
  // Only System32 is searched: an installer runs elevated from a folder anyone may write to.
  // Windows before 8 without its loader update refuses the flag; their shcore.dll does not exist.
  if (!module) module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using SystemParametersInfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI: the DPI that the user's scale gives

// Each looked up once.
GetDpiForWindowFunction GetDpiForWindowOrNull() {
  static const auto function = SystemFunction<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  return function;
}
GetDpiForMonitorFunction GetDpiForMonitorOrNull() {
  static const auto function = SystemFunction<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
  return function;
}
AdjustWindowRectExForDpiFunction AdjustWindowRectExForDpiOrNull() {
  static const auto function =
      SystemFunction<AdjustWindowRectExForDpiFunction>(L"user32.dll", "AdjustWindowRectExForDpi");
  return function;
}
SystemParametersInfoForDpiFunction SystemParametersInfoForDpiOrNull() {
  static const auto function =
      SystemFunction<SystemParametersInfoForDpiFunction>(L"user32.dll", "SystemParametersInfoForDpi");
  return function;
}
EnableNonClientDpiScalingFunction EnableNonClientDpiScalingOrNull() {
  static const auto function =
      SystemFunction<EnableNonClientDpiScalingFunction>(L"user32.dll", "EnableNonClientDpiScaling");
  return function;
}
}  // namespace

int ScreenDpi() {
  const WindowDc screen(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
  return dpi > 0 ? dpi : 96;
}

int MonitorDpi(HMONITOR monitor) {
  UINT x = 0, y = 0;
  if (auto function = GetDpiForMonitorOrNull())
    if (monitor && SUCCEEDED(function(monitor, kEffectiveDpi, &x, &y)) && y > 0) return static_cast<int>(y);
  return ScreenDpi();
}

int WindowDpi(HWND window) {
  if (auto function = GetDpiForWindowOrNull())
    if (const UINT dpi = function(window); dpi > 0) return static_cast<int>(dpi);
  // Windows 8.1 and 10 before 1607: a per-monitor aware window is at its monitor's DPI.
  return MonitorDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
  if (auto function = AdjustWindowRectExForDpiOrNull())
    if (function(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) return;
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

LOGFONTW MessageFontForDpi(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (auto function = SystemParametersInfoForDpiOrNull())
    if (function(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi)))
      return metrics.lfMessageFont;
  // Without it the metrics are at the screen's DPI.
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    LOGFONTW font = metrics.lfMessageFont;
    font.lfHeight = MulDiv(font.lfHeight, dpi, ScreenDpi());
    return font;
  }
  LOGFONTW font{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  return font;
}

void ScaleNonClientArea(HWND window) {
  if (auto function = EnableNonClientDpiScalingOrNull()) function(window);
}

}  // namespace win
