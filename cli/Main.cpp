// quorlane-cli: converts texts into player records from the command line.
#include <string>
#include <vector>

#include "cli/Cli.h"

#ifdef _WIN32
#include "win32/Text.h"

// Arguments arrive as UTF-16, so Cyrillic paths survive whatever the console's code page.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(win::Utf8(argv[i]));
  return cli::Run(args);
}
#else
int main(int argc, char** argv) { return cli::Run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
