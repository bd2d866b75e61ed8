// The texts that name a file which failed, where the window and quorlane-cli say the same, and the
// form in which each program gives its own texts for making its output. Paths are UTF-8, shown as
// the user gave them; a reason is the system's own text.
#pragma once

#include <string>
#include <string_view>

namespace file_messages {

// A path or name in the quotes that every message puts around it.
std::string Quoted(std::string_view path);

// A read that failed: never taken for the end of the text.
std::string ReadFailed(std::string_view path, std::string_view reason);
// A write that failed or stored less than it was given (a full disk).
std::string WriteFailed(std::string_view path, std::string_view reason);
// A file that could not be made, in the words that the window and the installer share.
std::string UnableToCreate(std::string_view path);

// How a program words what can go wrong in opening its source and in making its output beside the
// target; the reason may be empty where no system call failed (the target is the source itself).
struct FileTexts {
  using Text = std::string (*)(const std::string& path, const std::string& reason);
  Text cannotOpen;     // the source cannot be opened for reading
  Text cannotCreate;   // the output cannot be made, or the target may not be replaced
  Text cannotReplace;  // the complete output could not take the target's name
  Text appeared;       // told to keep an existing target, and one appeared during the run
};

}  // namespace file_messages
