#include "installer/CommandLine.h"

#include "text/Paths.h"

#include <cctype>
#include <utility>

namespace tamberly {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Switches are told apart without regard to the case of their ASCII letters.
bool SameSwitch(const std::string& text, size_t at, const std::string& name) {
  if (text.size() - at < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (Lower(text[at + i]) != Lower(name[i])) return false;
  return true;
}

size_t SkipBlanks(const std::string& text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// Where the arguments begin: after the program's name, quoted or not, and the blanks after it.
size_t ArgumentsStart(const std::string& line) {
  size_t at = 0;
  bool quoted = false;
  for (; at < line.size(); ++at) {
    if (line[at] == '"') quoted = !quoted;
    else if (!quoted && IsBlank(line[at])) break;
  }
  return SkipBlanks(line, at);
}

bool ReadNumber(const std::string& text, uint64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;  // past 64 bits
    value = value * 10 + digit;
  }
  return true;
}

const char kHandover[] = "/handover=";

}  // namespace

const std::vector<std::pair<ExitCode, std::string>>& ExitCodeTexts() {
  static const std::vector<std::pair<ExitCode, std::string>> texts = {
      {ExitCode::kDone, "выполнено"},
      {ExitCode::kBadArguments, "неверная командная строка"},
      {ExitCode::kOtherFolderRecorded, "программа уже установлена в другую папку, чем в /D="},
      {ExitCode::kLinkRefused, "путь к папке программы проходит через ссылку"},
      {ExitCode::kFolderUnusable, "папку программы не удалось создать или открыть"},
      {ExitCode::kUnpackFailed, "файлы программы не распакованы"},
      {ExitCode::kNotRegistered, "запись в реестре не сделана или не удалена"},
      {ExitCode::kForeignFilesKept, "в папке есть чужие файлы с именами файлов программы"},
      {ExitCode::kFilesLeft, "файлы программы не удалось удалить"},
      {ExitCode::kNotInstalled, "программа не установлена"},
      {ExitCode::kFailed, "ошибка (например, диск заполнен)"},
      {ExitCode::kHandoverFailed, "не удалось запустить копию установщика во временной папке"},
      {ExitCode::kFolderNotProtected, "папку программы или папку над ней могут менять не только администраторы"},
      {ExitCode::kFolderRefused, "такая папка не годится для программы (корень диска, папка Windows, сама Program Files, "
                                 "путь, который Windows прочтёт иначе)"},
      {ExitCode::kRecordDamaged, "удаление: запись об установке повреждена, ничего не удалено"},
      {ExitCode::kLogUnwritable, "журнал /LOG= не удалось записать; ничего не сделано"},
      {ExitCode::kNewerInstalled, "установлена более новая версия; она оставлена"},
      {ExitCode::kProgramsRunning, "файлы программы заняты запущенными программами"},
      {ExitCode::kInstallInProgress, "уже работает другой установщик; ничего не сделано"},
      {ExitCode::kRestartNeeded, "выполнено; файл будет удалён после перезагрузки"},
  };
  return texts;
}

std::string ExitCodeText(int code) {
  for (const auto& [known, meaning] : ExitCodeTexts())
    if (static_cast<int>(known) == code) return meaning;
  return "";
}

std::string UsageText() {
  std::string text =
      "Tamberly.exe                         мастер установки\r\n"
      "Tamberly.exe /remove                 мастер: установить повторно или удалить\r\n"
      "Tamberly.exe /S [/D=папка]           установка без окон\r\n"
      "Tamberly.exe /S /remove              удаление без окон\r\n"
      "\r\n"
      "/LOG=файл               журнал всех шагов (UTF-8)\r\n"
      "/NORESTART              принимается: Tamberly не перезагружает Windows\r\n"
      "/CLOSEAPPLICATIONS      с /S: закрыть программы, занявшие файлы программы\r\n"
      "\r\n"
      "Путь можно взять в кавычки: \"/D=папка\" или /D=\"папка\".\r\n"
      "/D= без кавычек - последний аргумент, до конца строки.\r\n"
      "\r\n"
      "Коды завершения:\r\n";
  for (const auto& [code, meaning] : ExitCodeTexts())
    text += std::to_string(static_cast<int>(code)) + " - " + meaning + "\r\n";
  return text;
}

std::string HandoverArgument(uint64_t originalProcess, uint64_t resultPipe) {
  return std::string(kHandover) + std::to_string(originalProcess) + "," + std::to_string(resultPipe);
}

namespace {

// The arguments after the program's name (and the hand-over), each with its quotes taken off:
// a quoted argument whole, or a quoted value after "=". An unquoted /D= takes the rest of the
// line. False for a quote that is not closed, or a closing quote with more text right after it.
bool SplitArguments(const std::string& rest, std::vector<std::string>& arguments) {
  auto endsArgument = [&](size_t at) { return at >= rest.size() || IsBlank(rest[at]); };
  for (size_t i = SkipBlanks(rest, 0); i < rest.size(); i = SkipBlanks(rest, i)) {
    if (rest[i] == '"') {
      const size_t close = rest.find('"', i + 1);
      if (close == std::string::npos || !endsArgument(close + 1)) return false;
      arguments.push_back(rest.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    size_t end = i;
    while (!endsArgument(end)) ++end;
    const std::string word = rest.substr(i, end - i);
    const size_t equals = word.find('=');
    if (equals != std::string::npos && equals + 1 < word.size() && word[equals + 1] == '"') {
      const size_t open = i + equals + 1, close = rest.find('"', open + 1);
      if (close == std::string::npos || !endsArgument(close + 1)) return false;
      arguments.push_back(word.substr(0, equals + 1) + rest.substr(open + 1, close - open - 1));
      i = close + 1;
    } else if (SameSwitch(word, 0, "/D=")) {
      std::string folder = rest.substr(i);
      while (!folder.empty() && IsBlank(folder.back())) folder.pop_back();
      arguments.push_back(folder);
      i = rest.size();
    } else {
      arguments.push_back(word);
      i = end;
    }
  }
  return true;
}

bool IsSwitch(const std::string& argument, const char* name) {
  return argument.size() == std::string(name).size() && SameSwitch(argument, 0, name);
}

// Takes the value of a switch that carries one (name ends in "="), once; false when it is given twice.
bool TakeValue(const std::string& argument, const std::string& name, std::string& value, bool& given) {
  if (given) return false;
  given = true;
  value = argument.substr(name.size());
  return true;
}

}  // namespace

Command ParseCommandLine(const std::string& line) {
  Command command;
  size_t at = ArgumentsStart(line);
  if (SameSwitch(line, at, kHandover)) {
    size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const std::string handles = line.substr(at + sizeof kHandover - 1, end - at - (sizeof kHandover - 1));
    const size_t comma = handles.find(',');
    if (comma == std::string::npos || !ReadNumber(handles.substr(0, comma), command.originalProcess) ||
        !ReadNumber(handles.substr(comma + 1), command.resultPipe))
      return command;
    command.handedOver = true;
    at = SkipBlanks(line, end);
  }
  command.arguments = line.substr(at);
  const std::string& rest = command.arguments;

  std::vector<std::string> arguments;
  if (!SplitArguments(rest, arguments)) {
    // Refused all the same; a /S among the words still keeps the refusal out of a box.
    for (size_t i = SkipBlanks(rest, 0); i < rest.size(); i = SkipBlanks(rest, i)) {
      size_t end = i;
      while (end < rest.size() && !IsBlank(rest[end])) ++end;
      if (IsSwitch(rest.substr(i, end - i), "/S")) command.quiet = true;
      i = end;
    }
    return command;
  }
  std::vector<std::string> switches;
  bool folderGiven = false, logGiven = false, valid = true;
  for (const std::string& argument : arguments) {
    if (SameSwitch(argument, 0, "/D="))
      valid = TakeValue(argument, "/D=", command.folder, folderGiven) && valid;
    else if (SameSwitch(argument, 0, "/LOG="))
      valid = TakeValue(argument, "/LOG=", command.log, logGiven) && valid;
    else if (IsSwitch(argument, "/NORESTART"))
      valid = !std::exchange(command.noRestart, true) && valid;
    else if (IsSwitch(argument, "/CLOSEAPPLICATIONS"))
      valid = !std::exchange(command.closeApplications, true) && valid;
    else
      switches.push_back(argument);
  }
  for (const std::string& word : switches)
    if (IsSwitch(word, "/S")) command.quiet = true;
  // A Windows path holds no quote; one that is left belongs to no path.
  auto fullPath = [](const std::string& path) {
    return paths::IsFullPath(path) && path.find('"') == std::string::npos;
  };
  if (!valid || (folderGiven && !fullPath(command.folder)) || (logGiven && !fullPath(command.log))) return command;

  auto is = [&](size_t i, const char* name) { return IsSwitch(switches[i], name); };
  Command::Mode mode = Command::Mode::Invalid;
  if (switches.empty())
    mode = Command::Mode::Wizard;
  else if (switches.size() == 1 && is(0, "/remove"))
    mode = Command::Mode::WizardInstalled;
  else if (switches.size() == 1 && is(0, "/?"))
    mode = Command::Mode::Help;
  else if (switches.size() == 1 && is(0, "/S"))
    mode = Command::Mode::SilentInstall;
  else if (switches.size() == 2 && ((is(0, "/S") && is(1, "/remove")) || (is(0, "/remove") && is(1, "/S"))))
    mode = Command::Mode::SilentRemove;
  // /D= names where to install, and only a run without pages is told a folder; /CLOSEAPPLICATIONS
  // answers a question that only such a run cannot ask; /? takes nothing beside it.
  const bool silent = mode == Command::Mode::SilentInstall || mode == Command::Mode::SilentRemove;
  if ((folderGiven && mode != Command::Mode::SilentInstall) || (command.closeApplications && !silent) ||
      (mode == Command::Mode::Help && (logGiven || command.noRestart)))
    mode = Command::Mode::Invalid;
  command.mode = mode;
  return command;
}

}  // namespace tamberly
