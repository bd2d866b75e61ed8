// What the converter's window starts with besides its layout: the settings kept for the user from
// the last run, and the files handed over on its command line. Plain C++, so that the rules are
// tested natively; the window reads and writes the registry and splits the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/Conversion.h"

namespace window_start {

// HKEY_CURRENT_USER\Software\Zembrook\Quorlane: one user's settings, apart from the installer's
// machine-wide record under the same names in HKEY_LOCAL_MACHINE.
inline constexpr char kSettingsKey[] = "Software\\Zembrook\\Quorlane";
inline constexpr char kRecordLengthValue[] = "RecordLength";  // REG_DWORD: N of the last conversion started
inline constexpr char kWrapWordsValue[] = "WrapWords";        // REG_DWORD: 1 on, 0 off
inline constexpr char kJoinLinesValue[] = "JoinLines";        // REG_DWORD: 1 on, 0 off
inline constexpr char kHyphenateValue[] = "Hyphenate";        // REG_DWORD: 1 on, 0 off

struct Settings {
  int32_t recordLength = conversion::kDefaultLength;
  bool wrapWords = false;  // off: the records are exactly the lines, padded
  bool joinLines = false;  // off: a hard-wrapped text's lines stay as they are
  bool hyphenate = false;  // with word wrap: Russian words broken at their hyphenation points
};

// The settings from the stored values as read: nullopt where a value is missing or not a
// REG_DWORD. Each value that cannot be used keeps its first-start setting: an N that the box
// would refuse (below 1, or beyond the 32-bit signed range), a flag other than 0 or 1.
Settings FromStored(std::optional<uint32_t> recordLength, std::optional<uint32_t> wrapWords,
                    std::optional<uint32_t> joinLines = std::nullopt,
                    std::optional<uint32_t> hyphenate = std::nullopt);

// What the settings store: the values that FromStored reads back as these settings.
uint32_t StoredRecordLength(int32_t recordLength);
uint32_t StoredWrapWords(bool wrapWords);
uint32_t StoredJoinLines(bool joinLines);
uint32_t StoredHyphenate(bool hyphenate);

// The source files among the program's arguments (the program's own path not among them), in
// their order: an argument that begins with "/" is a switch, which the program ignores (its desktop
// shortcut passes "/H"), and an empty one names nothing.
std::vector<std::string> SourceFiles(const std::vector<std::string>& arguments);

}  // namespace window_start
