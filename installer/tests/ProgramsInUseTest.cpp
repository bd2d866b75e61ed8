/*
 * Checks how Decide turns a list of programs holding the files, a list of process ids to leave out
 * and two flags into an action, the remaining holders and a message. The programs are fixed
 * values, so no real process has to hold a file. The first test runs a table of inputs against the
 * expected action; the second compares the Russian message, in which the names and ids of the
 * constants below reappear.
 */
#include "installer/ProgramsInUse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using programs_in_use::Decision;
using programs_in_use::Kind;
using programs_in_use::Program;
using Action = Decision::Action;

const Program kQuorlane{"Quorlane", 4120, Kind::kWindow};
// Same name as kQuorlane but another process id: the message must give each process its own line,
// not merge them by name.
const Program kSecondQuorlane{"Quorlane", 4188, Kind::kWindow};
const Program kCli{"quorlane-cli.exe", 5000, Kind::kConsole};
const Program kIndexer{"Windows Search", 900, Kind::kService};
const Program kExplorer{"Проводник", 3000, Kind::kExplorer};
const Program kCsrss{"csrss.exe", 500, Kind::kCritical};
const Program kStranger{"", 777, Kind::kUnknown};
const Program kOurOriginal{"Tamberly", 6000, Kind::kWindow};

TEST(ProgramsInUse, WhatIsDoneWithTheProgramsThatHoldTheFiles) {
  struct Case {
    const char* what;
    std::vector<Program> listed;
    bool withPages, closeApplications;
    Action action;
  };
  // The kind of holder outranks both flags: Explorer is refused even with pages, and one service
  // beside a closable Quorlane refuses the whole list. With closable holders only, pages lead to a
  // question even when closing is switched on; without pages the switch chooses between closing
  // and refusing.
  const Case cases[] = {
      {"nobody listed (Wine, a file held for a moment)", {}, true, false, Action::kNoneListed},
      {"nobody listed, silent", {}, false, true, Action::kNoneListed},
      {"only our own original", {kOurOriginal}, false, false, Action::kNoneListed},
      {"the wizard asks", {kQuorlane}, true, false, Action::kAsk},
      {"the wizard asks, whatever the switch", {kQuorlane, kCli}, true, true, Action::kAsk},
      {"silent without the switch refuses", {kQuorlane}, false, false, Action::kRefuse},
      {"silent with the switch closes", {kQuorlane, kSecondQuorlane, kCli}, false, true, Action::kClose},
      {"our original is no reason to refuse", {kOurOriginal, kQuorlane}, false, true, Action::kClose},
      {"a service is never closed", {kQuorlane, kIndexer}, false, true, Action::kRefuse},
      {"nor Explorer", {kExplorer}, true, false, Action::kRefuse},
      {"nor a critical process", {kCsrss}, false, true, Action::kRefuse},
      {"nor one the Restart Manager cannot tell", {kStranger}, false, true, Action::kRefuse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Id 6000 is left out in every row. A list holding only that program therefore counts as empty
    // and gives kNoneListed, where another window program with the same flags gives kRefuse.
    const Decision decision = programs_in_use::Decide(c.listed, {kOurOriginal.processId}, c.withPages, c.closeApplications);
    EXPECT_EQ(decision.action, c.action);
    for (const Program& holder : decision.holders) EXPECT_NE(holder.processId, kOurOriginal.processId);
    if (c.action == Action::kNoneListed) {
      EXPECT_TRUE(decision.holders.empty());
      EXPECT_EQ(decision.text, "");
    }
  }
}

TEST(ProgramsInUse, TheTextNamesEveryHolderAndEndsWithWhatHappens) {
  const Decision ask = programs_in_use::Decide({kQuorlane, kSecondQuorlane}, {}, true, false);
  EXPECT_EQ(ask.text,
            "Файлы программы заняты запущенными программами:\r\n"
            "Quorlane (процесс 4120)\r\n"
            "Quorlane (процесс 4188)\r\n"
            "Закрыть их и продолжить?");

  // Closing is allowed here, yet the service and the unknown program force a refusal. The closable
  // Quorlane is still listed, a service gets a label after its id, and an empty name is replaced
  // by "(без имени)".
  const Decision refused = programs_in_use::Decide({kQuorlane, kIndexer, kStranger}, {}, false, true);
  EXPECT_EQ(refused.text,
            "Файлы программы заняты запущенными программами:\r\n"
            "Quorlane (процесс 4120)\r\n"
            "Windows Search (процесс 900, служба Windows)\r\n"
            "(без имени) (процесс 777)\r\n"
            "Установщик их не закрывает. Закройте их сами и запустите установщик ещё раз.\r\n"
            "Ничего не изменено.");

  // A closable program is refused only because the switch is absent, so the message has to name
  // that switch.
  const Decision silent = programs_in_use::Decide({kCli}, {}, false, false);
  EXPECT_NE(silent.text.find("quorlane-cli.exe (процесс 5000)"), std::string::npos);
  EXPECT_NE(silent.text.find("/CLOSEAPPLICATIONS"), std::string::npos);
  EXPECT_NE(programs_in_use::Decide({kExplorer}, {}, true, false).text.find("Проводник (процесс 3000, Проводник Windows)"),
            std::string::npos);
}

}  // namespace
