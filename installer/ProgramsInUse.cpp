#include "installer/ProgramsInUse.h"

namespace programs_in_use {

namespace {

bool Closable(Kind kind) { return kind == Kind::kWindow || kind == Kind::kConsole; }

std::string Named(const Program& program) {
  std::string line = (program.name.empty() ? std::string("(без имени)") : program.name) + " (процесс " +
                     std::to_string(program.processId);
  switch (program.kind) {
    case Kind::kService: line += ", служба Windows"; break;
    case Kind::kExplorer: line += ", Проводник Windows"; break;
    case Kind::kCritical: line += ", процесс Windows"; break;
    default: break;
  }
  return line + ")";
}

}  // namespace

Decision Decide(const std::vector<Program>& listed, const std::set<uint32_t>& ours, bool withPages,
                bool closeApplications) {
  Decision decision;
  bool allClosable = true;
  std::string names;
  for (const Program& program : listed) {
    if (ours.count(program.processId)) continue;
    decision.holders.push_back(program);
    allClosable = allClosable && Closable(program.kind);
    names += Named(program) + "\r\n";
  }
  if (decision.holders.empty()) return decision;
  const std::string head = "Файлы программы заняты запущенными программами:\r\n" + names;
  if (!allClosable) {
    decision.action = Decision::Action::kRefuse;
    decision.text = head + "Установщик их не закрывает. Закройте их сами и запустите установщик ещё раз.\r\n"
                           "Ничего не изменено.";
  } else if (withPages) {
    decision.action = Decision::Action::kAsk;
    decision.text = head + kQuestion;
  } else if (closeApplications) {
    decision.action = Decision::Action::kClose;
    decision.text = head + "Они закрываются (/CLOSEAPPLICATIONS).";
  } else {
    decision.action = Decision::Action::kRefuse;
    decision.text = head + "Закройте их или запустите установщик с /CLOSEAPPLICATIONS.\r\nНичего не изменено.";
  }
  return decision;
}

}  // namespace programs_in_use
