// The system's open and save dialogs and its message box.
#pragma once

#include "win32/LayerTexts.h"

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <string>
#include <string_view>

namespace win {

class FileDialog {
 public:
  enum class Kind { Open, Save };
  // texts: what the dialog says to the user, in the program's words; they outlive the dialog.
  FileDialog(Kind kind, const FileDialogTexts& texts) : kind_(kind), texts_(texts) {}

  std::string Title;
  std::string Filter;      // "label|pattern|label|pattern"
  int FilterIndex = 0;     // 1-based; 0 also means the first entry
  std::string InitialDir;  // a folder that is missing is passed over
  // Proposed before (a name, or a full path whose folder the dialog opens in), chosen (the full
  // path) after an accepted Execute.
  std::string FileName;
  // Save: a file that exists is chosen only once the user has agreed, in the dialog, to replace it.
  bool OverwritePrompt = false;

  // Told the chosen full path once the user has accepted it.
  using Accepted = std::function<void(const std::string& path)>;

  // Runs the dialog modally; false when the user cancels. A dialog that cannot run throws.
  // accepted runs once for an accepted dialog, on this thread. The save dialog runs it as soon as
  // the user's choice is final (the question whether to replace a file answered), before the
  // dialog has closed, so that the work it starts overlaps the closing; the open dialog runs it
  // once it has gone. Whatever accepted throws is thrown from here once the dialog has gone, with
  // FileName set as for any accepted choice: the dialog closes all the same, and a box that
  // reports the error never stands over it.
  bool Execute(HWND owner, const Accepted& accepted = {});

 private:
  bool ExecuteOpen(HWND owner);
  bool ExecuteSave(HWND owner, const Accepted& accepted);

  Kind kind_;
  const FileDialogTexts& texts_;
};

// A modal box with one text; returns the button pressed (0 or less when no box could be shown,
// and the text then goes to the standard error, when there is one).
int ShowMessage(HWND owner, std::string_view text, std::string_view caption, UINT flags = MB_OK);

}  // namespace win
