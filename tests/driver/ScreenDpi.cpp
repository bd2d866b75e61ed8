#include "tests/driver/ScreenDpi.h"

#include "tests/driver/Driver.h"
#include "win32/Handles.h"

#include <commctrl.h>

#include <iterator>
#include <stdexcept>

namespace uidriver {

namespace {
struct DpiKey {
  HKEY root;
  const wchar_t* path;
};
// SystemDpi's previous_ is matched to this table by index, so both must keep the same order and
// length.
const DpiKey kDpiKeys[] = {{HKEY_CURRENT_USER, L"Control Panel\\Desktop"}, {HKEY_CURRENT_CONFIG, L"Software\\Fonts"}};

// Sends a message whose lParam points at data: the data is copied into the window's process
// for the call, and copied back as the window left it.
LRESULT SendWithData(HWND window, UINT msg, WPARAM wParam, void* data, size_t size) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  win::Kernel process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
  if (!process) throw std::runtime_error("cannot open the window's process");
  void* remote = VirtualAllocEx(process.Get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) throw std::runtime_error("cannot make room in the window's process");
  SIZE_T moved = 0;
  LRESULT result = 0;
  // The message is sent only after a full copy in, since the window would otherwise read a
  // half-filled block.
  if (WriteProcessMemory(process.Get(), remote, data, size, &moved) && moved == size) {
    result = SendMessageW(window, msg, wParam, reinterpret_cast<LPARAM>(remote));
    ReadProcessMemory(process.Get(), remote, data, size, &moved);
  }
  // Released before the throw below, so that a failed copy leaves no block behind in the other
  // process.
  VirtualFreeEx(process.Get(), remote, 0, MEM_RELEASE);
  if (moved != size) throw std::runtime_error("cannot copy the message's data");
  return result;
}

// A class name of 64 characters or more comes back cut to 63.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return name;
}

std::string Number(LONG value) { return std::to_string(value); }
}  // namespace

SystemDpi::SystemDpi() {
  for (const DpiKey& key : kDpiKeys) {
    DWORD value = 0, size = sizeof value;
    // A value that is absent or not a DWORD is kept as nullopt, which the destructor takes as
    // "delete it again".
    previous_.push_back(RegGetValueW(key.root, key.path, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &value, &size) ==
                                ERROR_SUCCESS
                            ? std::optional<DWORD>(value)
                            : std::nullopt);
  }
}

SystemDpi::~SystemDpi() {
  for (size_t i = 0; i < std::size(kDpiKeys); ++i) {
    if (previous_[i]) {
      RegSetKeyValueW(kDpiKeys[i].root, kDpiKeys[i].path, L"LogPixels", REG_DWORD, &*previous_[i], sizeof(DWORD));
    } else {
      RegDeleteKeyValueW(kDpiKeys[i].root, kDpiKeys[i].path, L"LogPixels");
    }
  }
}

// Stops at the first key that cannot be written, perhaps with the other already changed; the
// destructor restores both either way.
bool SystemDpi::Set(DWORD dpi) {
  for (const DpiKey& key : kDpiKeys)
    if (RegSetKeyValueW(key.root, key.path, L"LogPixels", REG_DWORD, &dpi, sizeof dpi) != ERROR_SUCCESS) return false;
  return true;
}

void SendDpiChanged(HWND window, int dpi, const RECT& suggested) {
  RECT rect = suggested;
  // The message carries the horizontal DPI in the low word and the vertical in the high word: 144
  // gives 0x00900090.
  SendWithData(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), &rect, sizeof rect);
}

std::map<int, std::string> LookOfControls(HWND window) {
  std::map<int, std::string> looks;
  // Walks direct children only; a control inside another control is not described.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring kind = ClassOf(child);
    const RECT r = RectInParent(child);
    std::string look = std::string(kind.begin(), kind.end()) + " at " + Number(r.left) + "," + Number(r.top) + " " +
                       Number(r.right - r.left) + "x" + Number(r.bottom - r.top);
    if (kind == L"Button") {
      SIZE ideal{};
      // The size goes in as zero, which leaves the button free to work out both width and height.
      SendWithData(child, BCM_GETIDEALSIZE, 0, &ideal, sizeof ideal);
      // A box to tick adds its box's width, which the system draws at the DPI of its own choosing
      // (under Wine, always the system's): only the height tells of the font there.
      const LONG type = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
      const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                       type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
      look += ", text asks " + (box ? std::string("a height of ") : Number(ideal.cx) + "x") + Number(ideal.cy);
    } else if (kind == L"Edit") {
      const int length = static_cast<int>(SendMessageW(child, WM_GETTEXTLENGTH, 0, 0));
      if (length >= 2) {
        const LRESULT first = SendMessageW(child, EM_POSFROMCHAR, 0, 0);
        const LRESULT last = SendMessageW(child, EM_POSFROMCHAR, static_cast<WPARAM>(length - 1), 0);
        // Positions are signed 16-bit values: a first character scrolled out to -10 arrives as
        // 65526, and the cast restores it. With the last at 50 the width is then 60.
        look += ", text " + Number(static_cast<short>(LOWORD(last)) - static_cast<short>(LOWORD(first))) + " wide";
      }
    } else if (kind == WC_COMBOBOXW) {
      // Index -1 asks for the height of the selection field, 0 for that of a line in the list.
      look += ", lines " + Number(static_cast<LONG>(SendMessageW(child, CB_GETITEMHEIGHT, 0, 0))) + " high, field " +
              Number(static_cast<LONG>(SendMessageW(child, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)));
    } else if (kind == WC_LISTBOXW) {
      look += ", lines " + Number(static_cast<LONG>(SendMessageW(child, LB_GETITEMHEIGHT, 0, 0))) + " high";
    }
    // Children that share an id share one entry, and the last one visited stays.
    looks[GetDlgCtrlID(child)] = look;
  }
  return looks;
}

}  // namespace uidriver
