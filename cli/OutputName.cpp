#include "OutputName.h"

namespace cli {

std::string ProposedName(const std::string& source) {
  size_t separator = source.find_last_of("\\/:");
  size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  size_t dot = source.rfind('.');
  size_t at = dot != std::string::npos && dot >= nameStart ? dot : nameStart;
  std::string name = source;
  name.insert(at, 1, '_');
  return name;
}

}  // namespace cli
