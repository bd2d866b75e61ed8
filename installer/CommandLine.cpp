#include "installer/CommandLine.h"

#include "text/Paths.h"

#include <cctype>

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
      {ExitCode::kRestartNeeded, "выполнено; файл будет удалён после перезагрузки"},
  };
  return texts;
}

std::string UsageText() {
  std::string text =
      "Tamberly.exe                         мастер установки\r\n"
      "Tamberly.exe /remove                 мастер: установить повторно или удалить\r\n"
      "Tamberly.exe /S [/D=папка]           установка без окон\r\n"
      "Tamberly.exe /S /remove              удаление без окон\r\n"
      "\r\n"
      "/D= - последний аргумент, до конца строки, без кавычек.\r\n"
      "\r\n"
      "Коды завершения:\r\n";
  for (const auto& [code, meaning] : ExitCodeTexts())
    text += std::to_string(static_cast<int>(code)) + " - " + meaning + "\r\n";
  return text;
}

std::string HandoverArgument(uint64_t originalProcess, uint64_t resultPipe) {
  return std::string(kHandover) + std::to_string(originalProcess) + "," + std::to_string(resultPipe);
}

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

  // /D= at the start of an argument takes the rest of the line, whatever it holds.
  size_t folderAt = std::string::npos;
  for (size_t i = 0; i + 3 <= rest.size(); ++i)
    if ((i == 0 || IsBlank(rest[i - 1])) && SameSwitch(rest, i, "/D=")) {
      folderAt = i;
      break;
    }
  std::vector<std::string> switches;
  const size_t head = folderAt == std::string::npos ? rest.size() : folderAt;
  for (size_t i = SkipBlanks(rest, 0); i < head; i = SkipBlanks(rest, i)) {
    size_t end = i;
    while (end < head && !IsBlank(rest[end])) ++end;
    switches.push_back(rest.substr(i, end - i));
    i = end;
  }
  for (const std::string& word : switches)
    if (word.size() == 2 && SameSwitch(word, 0, "/S")) command.quiet = true;
  if (folderAt != std::string::npos) {
    command.folder = rest.substr(folderAt + 3);
    while (!command.folder.empty() && IsBlank(command.folder.back())) command.folder.pop_back();
    if (!paths::IsFullPath(command.folder) || command.folder.find('"') != std::string::npos) return command;
  }

  auto is = [&](size_t i, const char* name) {
    return switches[i].size() == std::string(name).size() && SameSwitch(switches[i], 0, name);
  };
  const bool folder = folderAt != std::string::npos;
  Command::Mode mode = Command::Mode::Invalid;
  if (switches.empty())
    mode = folder ? Command::Mode::Invalid : Command::Mode::Wizard;
  else if (switches.size() == 1 && is(0, "/remove"))
    mode = folder ? Command::Mode::Invalid : Command::Mode::WizardInstalled;
  else if (switches.size() == 1 && is(0, "/?"))
    mode = folder ? Command::Mode::Invalid : Command::Mode::Help;
  else if (switches.size() == 1 && is(0, "/S"))
    mode = Command::Mode::SilentInstall;
  else if (switches.size() == 2 && ((is(0, "/S") && is(1, "/remove")) || (is(0, "/remove") && is(1, "/S"))))
    mode = folder ? Command::Mode::Invalid : Command::Mode::SilentRemove;
  command.mode = mode;
  return command;
}

}  // namespace tamberly
