// The lines of the log that /LOG= asks for. Plain C++: the Windows part hands in the local time.
//
// The file is UTF-8 with a byte order mark (Notepad on Windows 7 takes a file without one for
// the ANSI code page) and CR LF line ends; each line is one event:
//   2027-01-05 05:13:26.042 written C:\Program Files\Quorlane\Quorlane.exe
//   2027-01-05 05:13:31.517 failed [6] Распаковка файлов программы не удалась (код 3). | ...
//   2027-01-05 05:13:31.518 ended [6] файлы программы не распакованы
// the local time to the millisecond, a word that says what happened, the exit code in brackets
// where there is one, and the text, its own line breaks turned into " | ", so that a line is
// always one event and a tool can read it with one split at the first blanks.
#pragma once

#include <string>

namespace install_log {

struct Time {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

enum class Event {
  kStarted,      // the command line as given
  kMade,         // a folder
  kWritten,      // a new file
  kReplaced,     // a file of ours written anew
  kDeleted,      // a file, a folder, a shortcut
  kRegistered,   // a registry key or value written
  kUnregistered, // a registry key deleted
  kAsked,        // a question and its answer
  kClosed,       // a program that held a program file
  kRefused,      // nothing done, and why
  kFailed,       // a step that failed, and why
  kNote,         // anything else worth knowing afterwards
  kEnded,        // the exit code and its meaning
};

// The word of an event in the log.
const char* EventWord(Event event);

// What a new log file starts with.
inline constexpr char kFileStart[] = "\xEF\xBB\xBF";

// One line, CR LF included. A code below 0 is left out.
std::string Line(const Time& time, Event event, const std::string& text, int code = -1);

}  // namespace install_log
