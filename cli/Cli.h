// quorlane-cli: the record conversion for batches and pipes.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// Exit codes, after the BSD sysexits convention.
enum Exit : int {
  kOk = 0,
  kUsage = 64,       // the command line is wrong
  kBadText = 65,     // --from-utf8: the text cannot be brought to 1251
  kNoInput = 66,     // a source cannot be opened
  kCannotCreate = 73,  // a target cannot be created, exists, or is the source
  kIoError = 74,     // reading or writing failed on the way
};

// A failure worded for the user, with the exit code it ends the run with.
class Failure : public std::runtime_error {
 public:
  Failure(int code, const std::string& message) : std::runtime_error(message), code(code) {}
  int code;
};

// Runs the program on its arguments (UTF-8, without the program name); returns the exit code.
int Run(const std::vector<std::string>& args);

}  // namespace cli
