#include "win32/Form.h"

#include "win32/Controls.h"
#include "win32/Text.h"

#include <commctrl.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace win {

namespace {
constexpr UINT kGetDpiScaledSize = 0x02E4;  // WM_GETDPISCALEDSIZE, Windows 10 1703 and later
constexpr int kDropDownLines = 8;  // the open list of a drop-down shows about this many lines

struct ClassOfKind {
  const wchar_t* name;
  DWORD style;
  DWORD exStyle;
};

ClassOfKind Class(Kind kind, bool tabStop, bool sizeable) {
  DWORD tab = tabStop ? WS_TABSTOP : 0;
  switch (kind) {
    case Kind::Label: return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case Kind::Edit: return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL | tab, WS_EX_CLIENTEDGE};
    case Kind::Button: return {L"BUTTON", BS_PUSHBUTTON | tab, 0};
    case Kind::CheckBox: return {L"BUTTON", BS_AUTOCHECKBOX | tab, 0};
    case Kind::ProgressBar: return {PROGRESS_CLASSW, 0, 0};
    case Kind::StatusBar:
      return {STATUSCLASSNAMEW, CCS_NORESIZE | CCS_NOPARENTALIGN | (sizeable ? DWORD{SBARS_SIZEGRIP} : 0), 0};
    case Kind::Picture: return {L"STATIC", SS_BITMAP, 0};
    case Kind::Memo:
      return {L"EDIT", ES_LEFT | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | tab, WS_EX_CLIENTEDGE};
    case Kind::DropDown: return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | tab, 0};
    case Kind::ListBox:
      return {WC_LISTBOXW, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL | tab,
              WS_EX_CLIENTEDGE};
  }
  return {L"STATIC", 0, 0};
}

struct Frame {
  DWORD style;
  DWORD exStyle;
};

Frame FrameOf(Border border) {
  switch (border) {
    case Border::Single: return {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, 0};
    case Border::Dialog:
      return {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN, WS_EX_DLGMODALFRAME};
    case Border::Sizeable: break;
  }
  return {WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0};
}

// A bitmap resource whose pixels of its bottom-left pixel's colour take the button-face colour,
// so that the picture stands on the form's background.
Gdi LoadPicture(const std::string& name, const LayerTexts& texts) {
  Gdi bitmap(LoadImageW(GetModuleHandleW(nullptr), Wide(name).c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) throw std::runtime_error(texts.noPicture(name, ErrorText(GetLastError())));
  BITMAP info{};
  GetObjectW(bitmap.Get(), sizeof info, &info);
  MemoryDc memory(CreateCompatibleDC(nullptr));
  if (!memory) return bitmap;
  const HDC dc = memory.Get();
  SelectedObject picture(dc, bitmap.Get());
  const COLORREF clear = GetPixel(dc, 0, info.bmHeight - 1);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  RGBQUAD table[256];
  const UINT entries = GetDIBColorTable(dc, 0, 256, table);
  if (entries > 0) {
    for (UINT i = 0; i < entries; ++i)
      if (RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue) == clear)
        table[i] = RGBQUAD{GetBValue(face), GetGValue(face), GetRValue(face), 0};
    SetDIBColorTable(dc, 0, entries, table);
  } else {
    for (int y = 0; y < info.bmHeight; ++y)
      for (int x = 0; x < info.bmWidth; ++x)
        if (GetPixel(dc, x, y) == clear) SetPixel(dc, x, y, face);
  }
  return bitmap;
}

// A window keeps its place when it fits the work area; otherwise it moves just enough to fit, and
// one larger than the work area keeps its top-left corner (caption and system menu) on the screen.
void FitToWorkArea(int& left, int& top, int width, int height, const RECT& work) {
  left = std::max<int>(std::min<int>(left, work.right - width), work.left);
  top = std::max<int>(std::min<int>(top, work.bottom - height), work.top);
}

RECT WorkArea(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// The monitor that a form opens on: the main one for a centred form, else the one at its place.
HMONITOR MonitorOf(const FormLayout& layout) {
  if (layout.centred) return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  return MonitorFromPoint(POINT{layout.left, layout.top}, MONITOR_DEFAULTTONEAREST);
}

bool HasOwnFont(const FontChoice& font) { return !font.face.empty() || font.height != 0; }

// A drop-down's window height includes its open list.
int WindowHeight(Kind kind, int height) { return kind == Kind::DropDown ? height * (kDropDownLines + 1) : height; }

std::runtime_error CannotCreate(const LayerTexts& texts) {
  return std::runtime_error(texts.cannotMakeWindow(ErrorText(GetLastError())));
}
}  // namespace

void Form::RegisterClass(const std::wstring& name) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(instance, name.c_str(), &wc)) return;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name.c_str();
  // The program's icon, when it has one.
  wc.hIcon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  RegisterClassExW(&wc);
}

Form::Form(Application& app, const FormLayout& layout)
    : app_(app),
      helpContext_(layout.helpContext),
      font_(layout.font),
      clientWidth_(layout.clientWidth),
      clientHeight_(layout.clientHeight) {
  const std::wstring windowClass = Wide(layout.windowClass);
  RegisterClass(windowClass);
  const Frame frame = FrameOf(layout.border);
  style_ = frame.style;
  exStyle_ = frame.exStyle;
  // A per-monitor aware window takes the DPI of the monitor it is made on.
  HMONITOR monitor = MonitorOf(layout);
  dpi_ = MonitorDpi(monitor);
  RECT place = Placement(layout, monitor, dpi_);
  // Owned by the application's taskbar window, when it has one; WM_NCCREATE stores hwnd_.
  CreateWindowExW(frame.exStyle, windowClass.c_str(), Wide(layout.caption).c_str(), frame.style, place.left,
                  place.top, place.right - place.left, place.bottom - place.top, app.TaskbarWindow(), nullptr,
                  GetModuleHandleW(nullptr), this);
  if (!hwnd_) throw CannotCreate(app_.Texts());
  // The system is the judge of the window's DPI: should it differ, the window is placed for it.
  if (const int dpi = WindowDpi(hwnd_); dpi != dpi_) {
    dpi_ = dpi;
    place = Placement(layout, MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), dpi_);
    SetWindowPos(hwnd_, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  try {
    fonts_.push_back(MakeFont(layout.font, dpi_));
    CreateControls(layout, dpi_);
  } catch (...) {
    DestroyWindow(hwnd_);
    throw;
  }
  DockControls();
  if (layout.activeControl != 0) focus_ = Item(layout.activeControl);
  if (layout.defaultButton != 0) defaultId_ = Find(layout.defaultButton).id;
}

Form::~Form() {
  onActivate_ = nullptr;
  for (Placed& item : items_) item.onClick = item.onChange = item.onDoubleClick = nullptr;
  if (hwnd_) DestroyWindow(hwnd_);
}

void Form::Show() {
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
}

void Form::Hide() { ShowWindow(hwnd_, SW_HIDE); }

SIZE Form::OuterSize(int dpi) const {
  RECT outer{0, 0, Scale(clientWidth_, dpi), Scale(clientHeight_, dpi)};
  AdjustWindowRectForDpi(outer, style_, exStyle_, dpi);
  return {outer.right - outer.left, outer.bottom - outer.top};
}

RECT Form::Placement(const FormLayout& layout, HMONITOR monitor, int dpi) const {
  const SIZE size = OuterSize(dpi);
  const RECT work = WorkArea(monitor);
  int left = layout.left, top = layout.top;
  if (layout.centred) {
    left = work.left + (work.right - work.left - size.cx) / 2;
    top = work.top + (work.bottom - work.top - size.cy) / 2;
  }
  FitToWorkArea(left, top, size.cx, size.cy, work);
  return {left, top, left + size.cx, top + size.cy};
}

void Form::CreateControls(const FormLayout& layout, int dpi) {
  // Creation order is the tab order; controls outside it come last, in table order.
  std::vector<size_t> order(layout.controls.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    int ta = layout.controls[a].tabOrder, tb = layout.controls[b].tabOrder;
    return (ta < 0 ? INT32_MAX : ta) < (tb < 0 ? INT32_MAX : tb);
  });
  const HGDIOBJ formFont = fonts_.front().Get();
  for (size_t index : order) {
    const ControlRow& c = layout.controls[index];
    ClassOfKind cls = Class(c.kind, c.tabOrder >= 0, layout.border == Border::Sizeable);
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | cls.style | c.style | (c.visible ? WS_VISIBLE : 0);
    if (c.kind == Kind::Button && c.id == layout.defaultButton) style |= BS_DEFPUSHBUTTON;
    if (c.id == IDOK || c.id == IDCANCEL || FindId(c.id))
      throw std::logic_error("control id " + std::to_string(c.id) + " is taken");
    const int id = c.id;
    const int height = WindowHeight(c.kind, Scale(c.box.height, dpi));
    const std::wstring text = c.kind == Kind::Picture ? std::wstring() : Wide(c.text);
    HWND hwnd = CreateWindowExW(cls.exStyle, cls.name, text.c_str(), style, Scale(c.box.left, dpi),
                                Scale(c.box.top, dpi), Scale(c.box.width, dpi), height,
                                hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) throw CannotCreate(app_.Texts());
    HGDIOBJ font = formFont;
    if (HasOwnFont(c.font)) {
      fonts_.push_back(MakeFont(c.font, dpi));
      font = fonts_.back().Get();
    }
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    switch (c.kind) {
      case Kind::Label: Label(hwnd).FitToText(); break;
      case Kind::Edit:
      case Kind::Memo: SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0); break;  // no limit of our own
      case Kind::ProgressBar: SendMessageW(hwnd, PBM_SETRANGE32, 0, 100); break;
      case Kind::StatusBar: SendMessageW(hwnd, SB_SIMPLE, TRUE, 0); break;
      case Kind::Picture:
        pictures_.push_back(LoadPicture(c.text, app_.Texts()));
        SendMessageW(hwnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(pictures_.back().Get()));
        break;
      case Kind::ListBox:
        if (c.itemHeight > 0) SendMessageW(hwnd, LB_SETITEMHEIGHT, 0, Scale(c.itemHeight, dpi));
        break;
      default: break;
    }
    items_.push_back({c.kind, hwnd, id, c.dockBottom, Scale(c.box.height, dpi), c.box, c.font, c.itemHeight, nullptr,
                      nullptr, nullptr});
  }
}

// As CreateControls made them at this DPI: the same fonts, places and line heights.
void Form::LayOut(int dpi) {
  std::vector<Gdi> fonts;
  fonts.push_back(MakeFont(font_, dpi));
  const auto ours = [this](HGDIOBJ font) {
    return std::any_of(fonts_.begin(), fonts_.end(), [&](const Gdi& own) { return own.Get() == font; });
  };
  for (Placed& item : items_) {
    HGDIOBJ font = fonts.front().Get();
    if (HasOwnFont(item.font)) {
      fonts.push_back(MakeFont(item.font, dpi));
      font = fonts.back().Get();
    }
    // A font that the control's owner gave it (a status line's size in points) is the owner's
    // to make again, in DpiChanged.
    if (ours(reinterpret_cast<HGDIOBJ>(SendMessageW(item.hwnd, WM_GETFONT, 0, 0))))
      SendMessageW(item.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    item.height = Scale(item.box.height, dpi);
    // A picture is drawn unscaled and keeps the size of its bitmap.
    SetWindowPos(item.hwnd, nullptr, Scale(item.box.left, dpi), Scale(item.box.top, dpi), Scale(item.box.width, dpi),
                 WindowHeight(item.kind, item.height),
                 SWP_NOZORDER | SWP_NOACTIVATE | (item.kind == Kind::Picture ? SWP_NOSIZE : 0));
    if (item.kind == Kind::Label) Label(item.hwnd).FitToText();
    if (item.kind == Kind::ListBox && item.itemHeight > 0)
      SendMessageW(item.hwnd, LB_SETITEMHEIGHT, 0, Scale(item.itemHeight, dpi));
  }
  fonts_ = std::move(fonts);  // the former fonts go once no control uses them
  dpi_ = dpi;
  InvalidateRect(hwnd_, nullptr, TRUE);
}

HWND Form::Item(int id) const { return const_cast<Form*>(this)->Find(id).hwnd; }

Form::Placed& Form::Find(int id) {
  for (Placed& item : items_)
    if (item.id == id) return item;
  throw std::logic_error("no control with id " + std::to_string(id));
}

const Form::Placed* Form::FindId(int id) const {
  for (const Placed& item : items_)
    if (item.id == id) return &item;
  return nullptr;
}

void Form::OnClick(int id, std::function<void()> handler) {
  Find(id).onClick = std::move(handler);
}

void Form::OnChange(int id, std::function<void()> handler) {
  Find(id).onChange = std::move(handler);
}

void Form::OnDoubleClick(int id, std::function<void()> handler) {
  Find(id).onDoubleClick = std::move(handler);
}

void Form::Run(const std::function<void()>& handler) {
  if (!handler) return;
  std::function<void()> running = handler;  // the handler may run messages that replace it
  running();
}

// Enter presses the button that has the focus, as in a dialog, and otherwise the default button.
LRESULT Form::DefaultButtonId() const {
  HWND focus = GetFocus();
  if (focus && IsChild(hwnd_, focus)) {
    const Placed* item = FindId(GetDlgCtrlID(focus));
    if (item && item->kind == Kind::Button) return MAKELRESULT(item->id, DC_HASDEFID);
  }
  return defaultId_ ? MAKELRESULT(defaultId_, DC_HASDEFID) : 0;
}

void Form::DrawListLine(const DRAWITEMSTRUCT& item) const {
  if (item.itemID == static_cast<UINT>(-1)) {  // an empty list that has the focus
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
    return;
  }
  const bool selected = item.itemState & ODS_SELECTED;
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const LRESULT length = SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
  std::wstring text(length > 0 ? static_cast<size_t>(length) + 1 : 1, L'\0');
  SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(wcslen(text.c_str()));
  RECT rect = item.rcItem;
  rect.left += Scale(2 + static_cast<int>(item.itemData), dpi_);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawTextW(item.hDC, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

void Form::DockControls() {
  RECT client;
  if (!GetClientRect(hwnd_, &client)) return;
  for (const Placed& item : items_)
    if (item.dockBottom)
      MoveWindow(item.hwnd, 0, client.bottom - item.height, client.right, item.height, TRUE);
}

void Form::RestoreFocus() {
  HWND target = focus_;
  if (!target || !IsWindowVisible(target) || !IsWindowEnabled(target))
    target = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
  if (target) SetFocus(target);
}

LRESULT Form::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND: {
      const Placed* item = lParam != 0 ? FindId(LOWORD(wParam)) : nullptr;
      if (!item) break;
      const WORD code = HIWORD(wParam);
      if ((item->kind == Kind::Button || item->kind == Kind::CheckBox) && code == BN_CLICKED) Run(item->onClick);
      if (item->kind == Kind::DropDown && code == CBN_SELCHANGE) Run(item->onChange);
      if (item->kind == Kind::ListBox && code == LBN_DBLCLK) Run(item->onDoubleClick);
      return 0;
    }
    case DM_GETDEFID:
      return DefaultButtonId();
    case DM_SETDEFID:
      defaultId_ = static_cast<int>(wParam);
      return TRUE;
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (draw->CtlType == ODT_LISTBOX) {
        DrawListLine(*draw);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC: {  // a read-only memo keeps the look of a box to read
      const Placed* item = FindId(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
      if (item && item->kind == Kind::Memo) {
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) focus_ = focus;
      } else {
        if (!HIWORD(wParam)) RestoreFocus();
        Run(onActivate_);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_SIZE:
      DockControls();
      break;
    case kGetDpiScaledSize:
      // Before WM_DPICHANGED: the size that gives the designed client area at the new DPI, where
      // the outer size scaled whole would give a frame's worth of pixels more or less.
      *reinterpret_cast<SIZE*>(lParam) = OuterSize(static_cast<int>(wParam));
      return TRUE;
    case WM_DPICHANGED: {  // the window is on a monitor of another DPI
      LayOut(HIWORD(wParam));
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      DockControls();
      DpiChanged();
      return 0;
    }
    case WM_SYSCOMMAND:
      // A form under the application's taskbar window has no button to go to: the program goes.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && app_.TaskbarWindow() &&
          GetWindow(hwnd_, GW_OWNER) == app_.TaskbarWindow()) {
        SendMessageW(app_.TaskbarWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return 0;
      }
      break;
    case WM_CLOSE:  // closing a form ends the program, after the running handler
      app_.Terminate();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK Form::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Form* self = nullptr;
  if (msg == WM_NCCREATE) {
    self = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    ScaleNonClientArea(hwnd);
  } else {
    self = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  try {
    return self->WindowProc(msg, wParam, lParam);
  } catch (...) {
    self->app_.ShowCurrentException();
    return 0;
  }
}

}  // namespace win
