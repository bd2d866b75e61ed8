#include "converter/WindowStart.h"

#include <limits>

namespace window_start {

namespace {

uint32_t StoredFlag(bool on) { return on ? 1 : 0; }

void TakeFlag(std::optional<uint32_t> stored, bool& flag) {
  if (stored && *stored <= 1) flag = *stored == 1;
}

}  // namespace

Settings FromStored(std::optional<uint32_t> recordLength, std::optional<uint32_t> wrapWords,
                    std::optional<uint32_t> joinLines,
                    std::optional<uint32_t> hyphenate) {
  Settings settings;
  constexpr uint32_t kLargest = std::numeric_limits<int32_t>::max();
  if (recordLength && *recordLength <= kLargest && conversion::IsRecordLength(static_cast<int32_t>(*recordLength)))
    settings.recordLength = static_cast<int32_t>(*recordLength);
  TakeFlag(wrapWords, settings.wrapWords);
  TakeFlag(joinLines, settings.joinLines);
  TakeFlag(hyphenate, settings.hyphenate);
  return settings;
}

uint32_t StoredRecordLength(int32_t recordLength) { return static_cast<uint32_t>(recordLength); }

uint32_t StoredWrapWords(bool wrapWords) { return StoredFlag(wrapWords); }

uint32_t StoredJoinLines(bool joinLines) { return StoredFlag(joinLines); }

uint32_t StoredHyphenate(bool hyphenate) { return StoredFlag(hyphenate); }

std::vector<std::string> SourceFiles(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  for (const std::string& argument : arguments)
    if (!argument.empty() && argument.front() != '/') files.push_back(argument);
  return files;
}

}  // namespace window_start
