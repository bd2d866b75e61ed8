#include "Form.h"

#include "Text.h"

#include <commctrl.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace win {

namespace {
constexpr int kFirstId = 100;  // clear of IDOK and IDCANCEL, which Enter and Esc send
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

struct ClassOfKind {
  const wchar_t* name;
  DWORD style;
  DWORD exStyle;
};

ClassOfKind Class(Kind kind, bool tabStop) {
  DWORD tab = tabStop ? WS_TABSTOP : 0;
  switch (kind) {
    case Kind::Label: return {L"STATIC", SS_LEFT, 0};
    case Kind::Edit: return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL | tab, WS_EX_CLIENTEDGE};
    case Kind::Button: return {L"BUTTON", BS_PUSHBUTTON | tab, 0};
    case Kind::ProgressBar: return {PROGRESS_CLASSW, 0, 0};
    case Kind::StatusBar: return {STATUSCLASSNAMEW, CCS_NORESIZE | CCS_NOPARENTALIGN | SBARS_SIZEGRIP, 0};
  }
  return {L"STATIC", 0, 0};
}

std::runtime_error CannotCreate() {
  return std::runtime_error("Не удалось создать окно программы: " + ErrorText(GetLastError()));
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
  RegisterClassExW(&wc);
}

Form::Form(Application& app, const FormSpec& spec) : app_(app), helpContext_(spec.helpContext) {
  const int dpi = ScreenDpi();
  const std::wstring windowClass = Wide(spec.windowClass);
  RegisterClass(windowClass);
  RECT outer{0, 0, Scale(spec.clientWidth, dpi), Scale(spec.clientHeight, dpi)};
  AdjustWindowRectEx(&outer, kFormStyle, FALSE, 0);
  CreateWindowExW(0, windowClass.c_str(), Wide(spec.caption).c_str(), kFormStyle, spec.left, spec.top,
                  outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                  GetModuleHandleW(nullptr), this);  // WM_NCCREATE stores hwnd_
  if (!hwnd_) throw CannotCreate();
  try {
    fonts_.push_back(MakeFont(spec.font, dpi));
    CreateControls(spec, dpi);
  } catch (...) {
    DestroyWindow(hwnd_);
    throw;
  }
  DockControls();
  if (!spec.activeControl.empty()) focus_ = Item(spec.activeControl);
}

Form::~Form() {
  onActivate_ = nullptr;
  for (Placed& item : items_) item.onClick = nullptr;
  if (hwnd_) DestroyWindow(hwnd_);
}

void Form::CreateControls(const FormSpec& spec, int dpi) {
  // Creation order is the tab order; controls outside it come last, in table order.
  std::vector<size_t> order(spec.controls.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    int ta = spec.controls[a].tabOrder, tb = spec.controls[b].tabOrder;
    return (ta < 0 ? INT32_MAX : ta) < (tb < 0 ? INT32_MAX : tb);
  });
  const HGDIOBJ formFont = fonts_.front().Get();
  for (size_t index : order) {
    const ControlSpec& c = spec.controls[index];
    ClassOfKind cls = Class(c.kind, c.tabOrder >= 0);
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | cls.style | c.style | (c.visible ? WS_VISIBLE : 0);
    int id = kFirstId + static_cast<int>(index);
    HWND hwnd = CreateWindowExW(cls.exStyle, cls.name, Wide(c.text).c_str(), style, Scale(c.box.left, dpi),
                                Scale(c.box.top, dpi), Scale(c.box.width, dpi), Scale(c.box.height, dpi),
                                hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) throw CannotCreate();
    HGDIOBJ font = formFont;
    if (!c.font.face.empty() || c.font.height != 0) {
      fonts_.push_back(MakeFont(c.font, dpi));
      font = fonts_.back().Get();
    }
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    switch (c.kind) {
      case Kind::Edit: SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0); break;  // no limit of our own
      case Kind::ProgressBar: SendMessageW(hwnd, PBM_SETRANGE32, 0, 100); break;
      case Kind::StatusBar: SendMessageW(hwnd, SB_SIMPLE, TRUE, 0); break;
      default: break;
    }
    items_.push_back({c.name, hwnd, id, c.dockBottom, Scale(c.box.height, dpi), nullptr});
  }
}

HWND Form::Item(std::string_view name) const {
  for (const Placed& item : items_)
    if (item.name == name) return item.hwnd;
  throw std::logic_error("no control named " + std::string(name));
}

void Form::OnClick(std::string_view control, std::function<void()> handler) {
  for (Placed& item : items_)
    if (item.name == control) {
      item.onClick = std::move(handler);
      return;
    }
  throw std::logic_error("no control named " + std::string(control));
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
    case WM_COMMAND:
      if (lParam != 0 && HIWORD(wParam) == BN_CLICKED) {
        for (const Placed& item : items_)
          if (item.id == LOWORD(wParam) && item.onClick) {
            std::function<void()> handler = item.onClick;  // the handler may run messages
            handler();
            break;
          }
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) focus_ = focus;
      } else {
        if (!HIWORD(wParam)) RestoreFocus();
        if (onActivate_) {
          std::function<void()> handler = onActivate_;
          handler();
        }
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_SIZE:
      DockControls();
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
