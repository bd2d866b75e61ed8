/*
 * Copies a rectangle of the screen into memory with GDI and writes it as a PNG through the Windows
 * Imaging Component. SaveScreenshot makes the window repaint, takes its rectangle and passes it to
 * ScreenPixels, whose rows go to the encoder unchanged. A failed encoding step goes through Check
 * and becomes an exception that names the step.
 */
#include "tests/driver/Screenshot.h"

#include "win32/Handles.h"

#include <wincodec.h>

#include <stdexcept>
#include <vector>

namespace uidriver {

namespace {
void Check(HRESULT hr, const char* step) {
  if (FAILED(hr)) throw std::runtime_error(std::string("screenshot: ") + step + " failed");
}
}  // namespace

std::vector<BYTE> ScreenPixels(const RECT& rect) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Four bytes a pixel leave the rows without padding, so width * 4 is the whole stride: 100 by 50
  // pixels take 20000 bytes.
  std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  win::Gdi bitmap(CreateCompatibleBitmap(screen, width, height));
  HGDIOBJ old = SelectObject(memory, bitmap.Get());
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  // GetDIBits wants a bitmap that is not selected into a device context, so the old one goes back
  // first.
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};  // top-down
  const int rows = GetDIBits(memory, static_cast<HBITMAP>(bitmap.Get()), 0, height, pixels.data(), &info,
                             DIB_RGB_COLORS);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (rows != height) throw std::runtime_error("screenshot: the screen could not be read");
  return pixels;
}

void SaveScreenshot(HWND window, const std::wstring& pngFile) {
  // The pixels come from the screen, so the window and its children have to paint before the copy.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  // Returns once the window's thread has handled a message that does nothing, or after 10 seconds;
  // a hung window is still pictured.
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, nullptr);
  RECT rect{};
  if (!GetWindowRect(window, &rect)) throw std::runtime_error("screenshot: no such window");
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  std::vector<BYTE> pixels = ScreenPixels(rect);

  win::Com<IWICImagingFactory> factory;
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         factory.PutVoid()), "the imaging factory");
  win::Com<IWICStream> stream;
  Check(factory->CreateStream(stream.Put()), "the stream");
  Check(stream->InitializeFromFilename(pngFile.c_str(), GENERIC_WRITE), "the file");
  win::Com<IWICBitmapEncoder> encoder;
  Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Put()), "the encoder");
  Check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), "the encoder");
  win::Com<IWICBitmapFrameEncode> frame;
  win::Com<IPropertyBag2> options;
  Check(encoder->CreateNewFrame(frame.Put(), options.Put()), "the frame");
  Check(frame->Initialize(options.Get()), "the frame");
  Check(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)), "the size");
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  Check(frame->SetPixelFormat(&format), "the pixel format");
  // SetPixelFormat may write back another format than the one asked for, and the bytes of
  // ScreenPixels would not fit it.
  if (format != GUID_WICPixelFormat32bppBGR) throw std::runtime_error("screenshot: 32-bit pixels refused");
  Check(frame->WritePixels(static_cast<UINT>(height), static_cast<UINT>(width) * 4,
                           static_cast<UINT>(pixels.size()), pixels.data()), "the pixels");
  // The frame has to be committed before the encoder that holds it.
  Check(frame->Commit(), "the frame");
  Check(encoder->Commit(), "the file");
}

}  // namespace uidriver
