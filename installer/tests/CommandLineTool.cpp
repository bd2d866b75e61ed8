// The command line's rules as a native tool, for the tests that check what other programs are
// told about them (the winget manifests):
//   tamberly_command_line            prints the text of the /? box
//   tamberly_command_line LINE       prints how Tamberly reads LINE: mode, folder and log, a line each
#include "installer/CommandLine.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(tamberly::UsageText().c_str(), stdout);
    return 0;
  }
  const tamberly::Command command = tamberly::ParseCommandLine(argv[1]);
  const char* modes[] = {"wizard", "wizard-installed", "silent-install", "silent-remove", "help", "invalid"};
  std::printf("%s\n%s\n%s\n", modes[static_cast<int>(command.mode)], command.folder.c_str(), command.log.c_str());
  return 0;
}
