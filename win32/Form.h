// A top-level window built from its form description: a table of its controls, each with its
// kind, name, text, rectangle at 96 DPI, styles, tab order and font, laid out by one routine
// scaled to the screen's DPI. Messages reach the form through one window procedure; an
// exception that leaves a handler goes to the application's error report.
#pragma once

#include "App.h"
#include "Font.h"
#include "Handles.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

enum class Kind { Label, Edit, Button, ProgressBar, StatusBar };

struct Box {  // pixels at 96 DPI
  int left = 0, top = 0, width = 0, height = 0;
};

struct ControlSpec {
  Kind kind;
  std::string name;
  std::string text;
  Box box;
  int tabOrder = -1;        // -1: outside the tab order; controls are created in this order
  FontSpec font;            // an empty face and height 0: the form's font
  DWORD style = 0;          // added to the kind's own styles
  bool visible = true;
  bool dockBottom = false;  // keeps to the bottom edge at the client's full width
};

struct FormSpec {
  std::string windowClass;
  std::string caption;
  int left = 0, top = 0;                 // screen position of the window
  int clientWidth = 0, clientHeight = 0; // at 96 DPI
  FontSpec font;
  std::string activeControl;             // has the focus when the form is first shown
  int helpContext = 0;
  std::vector<ControlSpec> controls;
};

class Form {
 public:
  // Throws std::runtime_error when the window cannot be made (no display, no resources).
  Form(Application& app, const FormSpec& spec);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  HWND Handle() const { return hwnd_; }
  HWND Item(std::string_view name) const;  // a control of the description, by name
  int HelpContext() const { return helpContext_; }

 protected:
  void OnClick(std::string_view control, std::function<void()> handler);
  void OnActivate(std::function<void()> handler) { onActivate_ = std::move(handler); }
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

  Application& app_;

 private:
  struct Placed {
    std::string name;
    HWND hwnd;
    int id;
    bool dockBottom;
    int height;
    std::function<void()> onClick;
  };
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static void RegisterClass(const std::wstring& name);
  void CreateControls(const FormSpec& spec, int dpi);
  void DockControls();
  void RestoreFocus();

  HWND hwnd_ = nullptr;
  HWND focus_ = nullptr;
  int helpContext_ = 0;
  std::vector<Placed> items_;
  std::vector<Gdi> fonts_;
  std::function<void()> onActivate_;
};

}  // namespace win
