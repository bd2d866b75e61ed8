// The encodings a reader's text may come in, and how users and programs name them.
#pragma once

#include <optional>
#include <string_view>

namespace codepage {

enum class Encoding {
  kWindows1251,  // the player's own: its bytes go as they are
  kUtf8,
  kUtf16Le,
  kUtf16Be,
  kKoi8R,
  kCp866,
  kMacCyrillic,
  kIso8859_5,
};

// The name as Windows and text editors spell it: "UTF-8", "UTF-16 (LE)", "KOI8-R", "CP866".
std::string_view DisplayName(Encoding encoding);

// The value of quorlane-cli's --from that names it: "koi8-r", "utf-16le", "windows-1251".
std::string_view OptionName(Encoding encoding);

// The upper half (bytes 80..FF) of a single-byte page other than 1251; nullptr for the others.
const char16_t* UpperHalf(Encoding encoding);

// What an option's value names, case ignored: "utf-8", "utf-16le", "koi8-r", "cp866",
// "windows-1251"... "utf-16" without a side and "auto" are the caller's to settle, as
// kUtf16 and kAuto say.
enum class Named { kEncoding, kUtf16, kAuto, kUnknown };
Named ParseName(std::string_view name, Encoding& encoding);

}  // namespace codepage
