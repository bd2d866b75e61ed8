#include "converter/WindowStart.h"

#include <limits>

namespace window_start {

Settings FromStored(std::optional<uint32_t> recordLength, std::optional<uint32_t> wrapWords,
                    std::optional<uint32_t> hyphenate) {
  Settings settings;
  constexpr uint32_t kLargest = std::numeric_limits<int32_t>::max();
  if (recordLength && *recordLength <= kLargest && conversion::IsRecordLength(static_cast<int32_t>(*recordLength)))
    settings.recordLength = static_cast<int32_t>(*recordLength);
  if (wrapWords && *wrapWords <= 1) settings.wrapWords = *wrapWords == 1;
  if (hyphenate && *hyphenate <= 1) settings.hyphenate = *hyphenate == 1;
  return settings;
}

uint32_t StoredRecordLength(int32_t recordLength) { return static_cast<uint32_t>(recordLength); }

uint32_t StoredWrapWords(bool wrapWords) { return wrapWords ? 1 : 0; }

uint32_t StoredHyphenate(bool hyphenate) { return hyphenate ? 1 : 0; }

std::vector<std::string> SourceFiles(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  for (const std::string& argument : arguments)
    if (!argument.empty() && argument.front() != '/') files.push_back(argument);
  return files;
}

}  // namespace window_start
