// The system's open and save dialogs and its message box.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>
#include <string_view>

namespace win {

class FileDialog {
 public:
  enum class Kind { Open, Save };
  explicit FileDialog(Kind kind) : kind_(kind) {}

  std::string Title;
  std::string Filter;      // "label|pattern|label|pattern"
  int FilterIndex = 0;     // 1-based; 0 also means the first entry
  std::string InitialDir;
  std::string FileName;    // proposed before, chosen (the full path) after an accepted Execute
  DWORD Options = 0;       // OFN_ flags added to the dialog's own

  // Runs the dialog modally; false when the user cancels. A dialog that cannot run throws.
  bool Execute(HWND owner);

 private:
  Kind kind_;
};

// A modal box with one text; returns the button pressed (0 or less when no box could be shown,
// and the text then goes to the standard error, when there is one).
int ShowMessage(HWND owner, std::string_view text, std::string_view caption, UINT flags = MB_OK);

}  // namespace win
