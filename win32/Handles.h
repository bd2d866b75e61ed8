// One small owner per kind of Windows handle, so that every way out of a routine releases
// what it acquired.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace win {

template <typename H, typename Traits>
class Unique {
 public:
  Unique() = default;
  explicit Unique(H h) : h_(h) {}
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& o) noexcept : h_(std::exchange(o.h_, Traits::Invalid())) {}
  Unique& operator=(Unique&& o) noexcept {
    if (this != &o) Reset(std::exchange(o.h_, Traits::Invalid()));
    return *this;
  }
  ~Unique() { Reset(); }

  H Get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::Invalid(); }
  H Release() { return std::exchange(h_, Traits::Invalid()); }
  H* Put() {  // for out parameters: releases what it held first
    Reset();
    return &h_;
  }
  void Reset(H h = Traits::Invalid()) {
    if (h_ != Traits::Invalid()) Traits::Close(h_);
    h_ = h;
  }

 private:
  H h_ = Traits::Invalid();
};

struct FileTraits {  // CreateFile: INVALID_HANDLE_VALUE means none
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct KernelTraits {  // processes, threads, events: NULL means none
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct FindTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { FindClose(h); }
};
struct KeyTraits {
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY h) { RegCloseKey(h); }
};
struct GdiTraits {
  static HGDIOBJ Invalid() { return nullptr; }
  static void Close(HGDIOBJ h) { DeleteObject(h); }
};

struct LocalTraits {  // memory that a Windows function allocated with LocalAlloc for its caller
  static HLOCAL Invalid() { return nullptr; }
  static void Close(HLOCAL h) { LocalFree(h); }
};

using File = Unique<HANDLE, FileTraits>;
using Kernel = Unique<HANDLE, KernelTraits>;
using Find = Unique<HANDLE, FindTraits>;
using Key = Unique<HKEY, KeyTraits>;
using Gdi = Unique<HGDIOBJ, GdiTraits>;
using Local = Unique<HLOCAL, LocalTraits>;

// A COM interface pointer that releases what it holds.
template <typename I>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() { Reset(); }
  I* operator->() const { return p_; }
  I* Get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  I** Put() {  // for out parameters: releases the old pointer first
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  I* p_ = nullptr;
};

// The calling thread in a single-threaded COM apartment for the life of this object, as the shell's
// objects and the save dialog need it. A thread that could not enter one still runs; what needs COM
// then fails where it is used, and says so there.
class ComApartment {
 public:
  ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool entered_;
};

// A window's device context, from GetDC, given back to its window.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

struct MemoryDcTraits {  // CreateCompatibleDC
  static HDC Invalid() { return nullptr; }
  static void Close(HDC h) { DeleteDC(h); }
};
using MemoryDc = Unique<HDC, MemoryDcTraits>;

// An object selected into a device context for a while: the one it replaced goes back at the end,
// before either the object or the context is let go.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() {
    if (old_ && old_ != HGDI_ERROR) SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Memory that a Windows function allocated with CoTaskMemAlloc for its caller (a known folder's
// path, a shell item list), as the pointer type P that the function writes.
template <typename P>
struct CoTaskMemTraits {
  static P Invalid() { return nullptr; }
  static void Close(P p) { CoTaskMemFree(p); }
};
template <typename P>
using CoTaskMem = Unique<P, CoTaskMemTraits<P>>;

}  // namespace win
