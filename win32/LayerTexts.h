// The texts that the thin layer shows the user. The layer has no words of its own: each program
// gives its own, from its messages file, to its Application (and so to its forms), and a program
// with file dialogs to each of them. Plain C++, so that a program's messages are checked natively.
#pragma once

#include <string>

namespace win {

struct LayerTexts {
  // A window could not be made; reason is the system's.
  std::string (*cannotMakeWindow)(const std::string& reason);
  // A picture of a form could not be loaded from the program's resources.
  std::string (*noPicture)(const std::string& name, const std::string& reason);
  // An error that carried no text of its own.
  const char* unexpectedError;
};

struct FileDialogTexts {
  // The system's file dialog could not be opened; code is the system's (in hexadecimal for a COM
  // error).
  std::string (*cannotOpen)(const std::string& code);
  // The save dialog's question before the file of this name is replaced.
  std::string (*replaceFile)(const std::string& name);
};

}  // namespace win
