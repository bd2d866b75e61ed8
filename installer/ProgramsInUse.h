// What Tamberly does when running programs hold program files that it must replace or delete:
// the Restart Manager names them (RmGetList); this decides, in plain C++, whether to go on, to
// ask, to close them or to refuse, and with which words.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace programs_in_use {

// How the Restart Manager sees a program (its RM_APP_TYPE).
enum class Kind {
  kWindow,    // a program with a window: closed the way a user would close it
  kConsole,   // a console program: ended
  kService,   // a Windows service
  kExplorer,  // the desktop's own Explorer
  kCritical,  // a process Windows cannot do without
  kUnknown,   // one the Restart Manager cannot tell or close
};

struct Program {
  std::string name;  // what the Restart Manager calls it (the window's or the file's description)
  uint32_t processId = 0;
  Kind kind = Kind::kUnknown;
};

struct Decision {
  enum class Action {
    kNoneListed,  // nobody is named: what holds the files is unknown (a file held for a moment, a read-only file)
    kAsk,         // the wizard asks `text`; Yes closes them and tries again
    kClose,       // without pages, with /CLOSEAPPLICATIONS: closes them and tries again
    kRefuse,      // `text` says what holds the files and that nothing was changed
  };
  Action action = Action::kNoneListed;
  std::string text;
  std::vector<Program> holders;  // those listed, less this installer's own processes
};

// `listed` is what RmGetList gave; `ours` the process ids of this installer (itself and the
// copy it handed over from), which may hold the installer's own file and are never closed.
// A program that the Restart Manager would not close cleanly (a service, Explorer, a critical
// or unknown one) is named, and the procedure refused: it is for the user to end it.
Decision Decide(const std::vector<Program>& listed, const std::set<uint32_t>& ours, bool withPages,
                bool closeApplications);

// The question of the wizard, as it ends.
inline constexpr char kQuestion[] = "Закрыть их и продолжить?";

}  // namespace programs_in_use
