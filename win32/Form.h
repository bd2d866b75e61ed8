// A top-level window built from its form description: a table of its controls, each with its
// kind, name, text, rectangle at 96 DPI, styles, tab order and font, laid out by one routine
// scaled to the DPI of the window's monitor, and laid out again when the window moves to a
// monitor of another DPI. Every form opens inside its monitor's work area. Messages reach the
// form through one window procedure; an exception that leaves a handler goes to the
// application's error report.
#pragma once

#include "win32/App.h"
#include "win32/Font.h"
#include "win32/Handles.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

enum class Kind {
  Label,
  Edit,
  Button,
  ProgressBar,
  StatusBar,
  Picture,   // text: the name of a bitmap resource, drawn unscaled from the top-left corner; its
             // bottom-left pixel's colour shows the form's background
  Memo,      // read-only lines with a vertical scroll bar
  DropDown,  // a drop-down list to choose one line from; box.height is the closed height
  ListBox,   // lines that may be indented; a double click is its action
  CheckBox,  // a box that a click ticks or clears; the click is its action, after the change
};

// A label with this style sizes itself to its text, now and whenever its text is set.
inline constexpr DWORD AutoSize = SS_LEFTNOWORDWRAP;

enum class Border {
  Sizeable,
  Single,  // a fixed size, with a minimise box
  Dialog,  // a fixed size, with a dialog frame and only the close box
};

struct Box {  // pixels at 96 DPI
  int left = 0, top = 0, width = 0, height = 0;
};

// One control of a form. A table names each row's fields (.kind, .id, .box, ...): a row names only
// what differs from these defaults.
struct ControlRow {
  Kind kind = Kind::Label;
  int id = 0;  // the control's id, named in the window's ids header (never IDOK or IDCANCEL)
  std::string text;
  Box box;
  int tabOrder = -1;        // -1: outside the tab order; controls are created in this order
  FontChoice font = {};       // an empty face and height 0: the form's font
  DWORD style = 0;          // added to the kind's own styles
  bool visible = true;
  bool dockBottom = false;  // keeps to the bottom edge at the client's full width
  int itemHeight = 0;       // a list box's line height at 96 DPI; 0: the font's
};

struct FormLayout {
  std::string windowClass;
  std::string caption;
  int left = 0, top = 0;                 // screen position of the window
  int clientWidth = 0, clientHeight = 0; // at 96 DPI
  FontChoice font = {};
  int activeControl = 0;                 // the id that has the focus when the form is first shown
  int helpContext = 0;
  std::vector<ControlRow> controls;
  Border border = Border::Sizeable;
  bool centred = false;                  // opens in the middle of the main monitor's work area
  int defaultButton = 0;                 // Enter presses this id unless another button has the focus
};

class Form {
 public:
  // Throws std::runtime_error when the window cannot be made (no display, no resources).
  Form(Application& app, const FormLayout& layout);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  HWND Handle() const { return hwnd_; }
  int Dpi() const { return dpi_; }  // the DPI that the form is laid out at
  HWND Item(int id) const;  // a control of the description, by its id
  int HelpContext() const { return helpContext_; }
  // Makes the form visible and brings it to the front, where it becomes the active window.
  void Show();
  void Hide();

 protected:
  void OnClick(int id, std::function<void()> handler);
  // A drop-down list's choice of another line.
  void OnChange(int id, std::function<void()> handler);
  void OnDoubleClick(int id, std::function<void()> handler);
  void OnActivate(std::function<void()> handler) { onActivate_ = std::move(handler); }
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // After the form and its controls have been laid out at a new DPI: what the form's owner sized
  // itself (a font in points, a text cut to a width) follows here.
  virtual void DpiChanged() {}

  Application& app_;

 private:
  struct Placed {
    Kind kind;
    HWND hwnd;
    int id;
    bool dockBottom;
    int height;  // at the form's DPI
    Box box;
    FontChoice font;
    int itemHeight;
    std::function<void()> onClick;
    std::function<void()> onChange;
    std::function<void()> onDoubleClick;
  };
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static void RegisterClass(const std::wstring& name);
  void CreateControls(const FormLayout& layout, int dpi);
  // The form's outer size at a DPI, placed on a monitor: centred on its work area or at the
  // designed place, and moved inside the work area.
  RECT Placement(const FormLayout& layout, HMONITOR monitor, int dpi) const;
  // Fonts and places of every control made again at this DPI.
  void LayOut(int dpi);
  // The outer size of the window whose client area is the designed one at this DPI.
  SIZE OuterSize(int dpi) const;
  void DockControls();
  void RestoreFocus();
  Placed& Find(int id);
  const Placed* FindId(int id) const;
  LRESULT DefaultButtonId() const;
  void DrawListLine(const DRAWITEMSTRUCT& item) const;
  static void Run(const std::function<void()>& handler);

  HWND hwnd_ = nullptr;
  HWND focus_ = nullptr;
  int helpContext_ = 0;
  std::vector<Placed> items_;
  std::vector<Gdi> fonts_;
  std::vector<Gdi> pictures_;
  int defaultId_ = 0;
  int dpi_ = 96;
  FontChoice font_;  // the form's
  int clientWidth_ = 0, clientHeight_ = 0;  // at 96 DPI
  DWORD style_ = 0, exStyle_ = 0;
  std::function<void()> onActivate_;
};

}  // namespace win
