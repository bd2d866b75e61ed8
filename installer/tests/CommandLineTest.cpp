#include "installer/CommandLine.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using tamberly::Command;
using Mode = tamberly::Command::Mode;

struct Case {
  const char* line;
  Mode mode;
  const char* folder;
  bool quiet;
};

TEST(CommandLine, ModesAndTheFolder) {
  const Case cases[] = {
      {"Tamberly.exe", Mode::Wizard, "", false},
      {"\"C:\\Program Files\\Quorlane\\Tamberly.exe\"", Mode::Wizard, "", false},
      {"\"C:\\Program Files\\Quorlane\\Tamberly.exe\"   ", Mode::Wizard, "", false},
      {"\"C:\\Program Files\\Quorlane\\Tamberly.exe\" /remove", Mode::WizardInstalled, "", false},
      {"Tamberly.exe /REMOVE", Mode::WizardInstalled, "", false},
      {"Tamberly.exe /?", Mode::Help, "", false},
      {"Tamberly.exe /S", Mode::SilentInstall, "", true},
      {"Tamberly.exe /s", Mode::SilentInstall, "", true},
      {"Tamberly.exe\t/S\t", Mode::SilentInstall, "", true},
      {"Tamberly.exe /S /D=C:\\Программы\\Мой Quorlane", Mode::SilentInstall, "C:\\Программы\\Мой Quorlane", true},
      // Taken whole: two blanks inside, a "/S" inside, the blanks at the end dropped.
      {"Tamberly.exe /S /D=D:\\a  b /S c  ", Mode::SilentInstall, "D:\\a  b /S c", true},
      {"Tamberly.exe /S /D=\\\\server\\share\\Q", Mode::SilentInstall, "\\\\server\\share\\Q", true},
      {"\"C:\\x y\\Tamberly.exe\" /S /remove", Mode::SilentRemove, "", true},
      {"Tamberly.exe /remove /S", Mode::SilentRemove, "", true},
      // Refused.
      {"Tamberly.exe /S /remove /D=C:\\Q", Mode::Invalid, "C:\\Q", true},
      {"Tamberly.exe /D=C:\\Q", Mode::Invalid, "C:\\Q", false},
      {"Tamberly.exe /S /D=", Mode::Invalid, "", true},
      {"Tamberly.exe /S /D=Quorlane", Mode::Invalid, "Quorlane", true},
      {"Tamberly.exe /S /D=C:Quorlane", Mode::Invalid, "C:Quorlane", true},
      {"Tamberly.exe /S /D=\"C:\\Q\" x", Mode::Invalid, "C:\\Q", true},
      {"Tamberly.exe /S /D=C:\\a\"b", Mode::Invalid, "C:\\a\"b", true},
      {"Tamberly.exe /S /S", Mode::Invalid, "", true},
      {"Tamberly.exe /silent", Mode::Invalid, "", false},
      {"Tamberly.exe /S/D=C:\\Q", Mode::Invalid, "", false},
      {"Tamberly.exe /remove /remove", Mode::Invalid, "", false},
      {"Tamberly.exe x", Mode::Invalid, "", false},
      {"Tamberly.exe /? /S", Mode::Invalid, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Command command = tamberly::ParseCommandLine(c.line);
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.folder, c.folder);
    EXPECT_EQ(command.quiet, c.quiet);
    EXPECT_FALSE(command.handedOver);
  }
}

// What deployment tools type: the switches they add by habit, a log, and paths quoted whole or
// after "=", which lose their quotes (a Windows path holds none).
struct DeploymentCase {
  const char* line;
  Mode mode;
  const char* folder;
  const char* log;
  bool noRestart, closeApplications;
};

TEST(CommandLine, DeploymentToolsSwitchesLogAndQuotedPaths) {
  const DeploymentCase cases[] = {
      {"T.exe /S /NORESTART", Mode::SilentInstall, "", "", true, false},
      {"T.exe /norestart /S", Mode::SilentInstall, "", "", true, false},
      {"T.exe /S /LOG=C:\\x.log", Mode::SilentInstall, "", "C:\\x.log", false, false},
      {"T.exe /S /NORESTART /LOG=C:\\x.log", Mode::SilentInstall, "", "C:\\x.log", true, false},
      {"T.exe /S /log=\"C:\\Мои журналы\\x.log\" /D=C:\\Q", Mode::SilentInstall, "C:\\Q", "C:\\Мои журналы\\x.log", false,
       false},
      {"T.exe \"/LOG=C:\\a b\\x.log\" /S", Mode::SilentInstall, "", "C:\\a b\\x.log", false, false},
      {"T.exe /S \"/D=C:\\Program Files\\Мой Quorlane\"", Mode::SilentInstall, "C:\\Program Files\\Мой Quorlane", "", false,
       false},
      {"T.exe /S /D=\"C:\\Program Files\\Мой Quorlane\"", Mode::SilentInstall, "C:\\Program Files\\Мой Quorlane", "", false,
       false},
      // Quoted, /D= need not be last.
      {"T.exe /S /D=\"C:\\a b\" /LOG=\"C:\\c d.log\" /NORESTART", Mode::SilentInstall, "C:\\a b", "C:\\c d.log", true, false},
      {"T.exe \"/D=C:\\a b\" /S", Mode::SilentInstall, "C:\\a b", "", false, false},
      // Unquoted, it still takes the rest of the line.
      {"T.exe /S /D=C:\\a b /NORESTART", Mode::SilentInstall, "C:\\a b /NORESTART", "", false, false},
      {"T.exe /S /remove /CLOSEAPPLICATIONS", Mode::SilentRemove, "", "", false, true},
      {"T.exe /S /CloseApplications /LOG=\\\\srv\\logs\\q.log", Mode::SilentInstall, "", "\\\\srv\\logs\\q.log", false,
       true},
      {"T.exe /LOG=C:\\w.log", Mode::Wizard, "", "C:\\w.log", false, false},
      {"T.exe /remove /LOG=C:\\w.log /NORESTART", Mode::WizardInstalled, "", "C:\\w.log", true, false},
      // Refused.
      {"T.exe /CLOSEAPPLICATIONS", Mode::Invalid, "", "", false, true},
      {"T.exe /remove /CLOSEAPPLICATIONS", Mode::Invalid, "", "", false, true},
      {"T.exe /? /LOG=C:\\x.log", Mode::Invalid, "", "C:\\x.log", false, false},
      {"T.exe /? /NORESTART", Mode::Invalid, "", "", true, false},
      {"T.exe /S /LOG=x.log", Mode::Invalid, "", "x.log", false, false},
      {"T.exe /S /LOG=", Mode::Invalid, "", "", false, false},
      {"T.exe /S /LOG=C:\\a.log /LOG=C:\\b.log", Mode::Invalid, "", "C:\\a.log", false, false},
      {"T.exe /S /NORESTART /NORESTART", Mode::Invalid, "", "", true, false},
      {"T.exe /S \"/D=C:\\a b", Mode::Invalid, "", "", false, false},
      {"T.exe /S /D=\"C:\\a b", Mode::Invalid, "", "", false, false},
      {"T.exe /S \"/D=C:\\a\"b\"", Mode::Invalid, "", "", false, false},
      {"T.exe /S /D=\"\"", Mode::Invalid, "", "", false, false},
      {"T.exe /S \"/D=C:\\a\" \"/D=C:\\b\"", Mode::Invalid, "C:\\a", "", false, false},
      {"T.exe /S /NORESTARTX", Mode::Invalid, "", "", false, false},
  };
  for (const DeploymentCase& c : cases) {
    SCOPED_TRACE(c.line);
    const Command command = tamberly::ParseCommandLine(c.line);
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.folder, c.folder);
    EXPECT_EQ(command.log, c.log);
    EXPECT_EQ(command.noRestart, c.noRestart);
    EXPECT_EQ(command.closeApplications, c.closeApplications);
  }
  // A refused line with /S in it is refused without a box, even where the quotes do not close.
  EXPECT_TRUE(tamberly::ParseCommandLine("T.exe /S \"/D=C:\\a b").quiet);
  EXPECT_FALSE(tamberly::ParseCommandLine("T.exe \"/D=C:\\a b").quiet);
}

TEST(CommandLine, TheHandoverComesFirstAndTheRestIsPassedOnAsTyped) {
  const std::string line = "\"C:\\Temp\\t 1\\Tamberly.exe\" " + tamberly::HandoverArgument(1234, 18446744073709551615u) +
                           " /S /D=C:\\Мой  Q";
  const Command command = tamberly::ParseCommandLine(line);
  EXPECT_TRUE(command.handedOver);
  EXPECT_EQ(command.originalProcess, 1234u);
  EXPECT_EQ(command.resultPipe, 18446744073709551615u);
  EXPECT_EQ(command.mode, Mode::SilentInstall);
  EXPECT_EQ(command.folder, "C:\\Мой  Q");
  EXPECT_EQ(command.arguments, "/S /D=C:\\Мой  Q");

  // What a program folder's copy passes on is what it was given, whatever that was.
  EXPECT_EQ(tamberly::ParseCommandLine("T.exe  /remove").arguments, "/remove");
  EXPECT_EQ(tamberly::ParseCommandLine("T.exe").arguments, "");

  for (const char* bad : {"T.exe /handover=1 /S", "T.exe /handover=1,x /S", "T.exe /handover=,2 /S",
                          "T.exe /handover=99999999999999999999,1 /S"}) {
    SCOPED_TRACE(bad);
    const Command refused = tamberly::ParseCommandLine(bad);
    EXPECT_FALSE(refused.handedOver);
    EXPECT_EQ(refused.mode, Mode::Invalid);
  }
  // Only as the first argument.
  EXPECT_EQ(tamberly::ParseCommandLine("T.exe /S /handover=1,2").mode, Mode::Invalid);
}

TEST(CommandLine, EveryExitCodeIsListedOnceAndZeroMeansDone) {
  // The codes that scripts are told of, as the README lists them; 1 is the wizard's (its pages
  // could not be made).
  // Windows Installer's 1618 ("another installation is in progress") and 3010 ("a restart is needed
  // to finish") are what deployment tools know by number.
  const std::set<int> documented = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20, 1618, 3010};
  std::set<int> codes;
  for (const auto& [code, text] : tamberly::ExitCodeTexts()) {
    EXPECT_TRUE(codes.insert(static_cast<int>(code)).second) << static_cast<int>(code);
    EXPECT_FALSE(text.empty());
  }
  EXPECT_EQ(codes, documented);
  EXPECT_EQ(tamberly::ExitCodeText(1618), "уже работает другой установщик; ничего не сделано");
  EXPECT_EQ(tamberly::ExitCodeText(1), "");
  EXPECT_EQ(static_cast<int>(tamberly::ExitCodeTexts().front().first), 0);

  // The box of /? word for word.
  EXPECT_EQ(tamberly::UsageText(),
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
            "Коды завершения:\r\n"
            "0 - выполнено\r\n"
            "2 - неверная командная строка\r\n"
            "3 - программа уже установлена в другую папку, чем в /D=\r\n"
            "4 - путь к папке программы проходит через ссылку\r\n"
            "5 - папку программы не удалось создать или открыть\r\n"
            "6 - файлы программы не распакованы\r\n"
            "7 - запись в реестре не сделана или не удалена\r\n"
            "8 - в папке есть чужие файлы с именами файлов программы\r\n"
            "9 - файлы программы не удалось удалить\r\n"
            "10 - программа не установлена\r\n"
            "11 - ошибка (например, диск заполнен)\r\n"
            "12 - не удалось запустить копию установщика во временной папке\r\n"
            "13 - папку программы или папку над ней могут менять не только администраторы\r\n"
            "14 - такая папка не годится для программы (корень диска, папка Windows, сама Program Files, путь, "
            "который Windows прочтёт иначе)\r\n"
            "15 - удаление: запись об установке повреждена, ничего не удалено\r\n"
            "18 - журнал /LOG= не удалось записать; ничего не сделано\r\n"
            "19 - установлена более новая версия; она оставлена\r\n"
            "20 - файлы программы заняты запущенными программами\r\n"
            "1618 - уже работает другой установщик; ничего не сделано\r\n"
            "3010 - выполнено; файл будет удалён после перезагрузки\r\n");
}

}  // namespace
