/*
 * Translates between encodings and their names in both directions, and picks the table for four of
 * the single-byte pages. ParseName accepts every string that OptionName returns, so a name written
 * out reads back as the same encoding. The DisplayName spellings of UTF-16, with their blank and
 * brackets, are not accepted.
 */
#include "text/Encoding.h"

#include "text/CodePageTables.h"

#include <cctype>
#include <string>

namespace codepage {

std::string_view DisplayName(Encoding encoding) {
  switch (encoding) {
    case Encoding::kWindows1251: return "Windows-1251";
    case Encoding::kUtf8: return "UTF-8";
    case Encoding::kUtf16Le: return "UTF-16 (LE)";
    case Encoding::kUtf16Be: return "UTF-16 (BE)";
    case Encoding::kKoi8R: return "KOI8-R";
    case Encoding::kCp866: return "CP866";
    case Encoding::kMacCyrillic: return "MacCyrillic";
    case Encoding::kIso8859_5: return "ISO-8859-5";
  }
  return "";
}

std::string_view OptionName(Encoding encoding) {
  switch (encoding) {
    case Encoding::kWindows1251: return "windows-1251";
    case Encoding::kUtf8: return "utf-8";
    case Encoding::kUtf16Le: return "utf-16le";
    case Encoding::kUtf16Be: return "utf-16be";
    case Encoding::kKoi8R: return "koi8-r";
    case Encoding::kCp866: return "cp866";
    case Encoding::kMacCyrillic: return "maccyrillic";
    case Encoding::kIso8859_5: return "iso-8859-5";
  }
  return "";
}

// The default takes in 1251 and the three Unicode encodings, so a caller must test for nullptr
// before it indexes the result.
const char16_t* UpperHalf(Encoding encoding) {
  switch (encoding) {
    case Encoding::kKoi8R: return tables::kKoi8R;
    case Encoding::kCp866: return tables::kCp866;
    case Encoding::kMacCyrillic: return tables::kMacCyrillic;
    case Encoding::kIso8859_5: return tables::kIso8859_5;
    default: return nullptr;
  }
}

// encoding is written only when the result is kEncoding; with any other result it keeps what the
// caller had in it.
Named ParseName(std::string_view name, Encoding& encoding) {
  std::string lower(name);
  // tolower is undefined for negative values other than EOF, and a byte above 7F may be negative
  // as a plain char, hence the cast.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Entry {
    const char* name;
    Encoding encoding;
  };
  // The names editors and iconv use for each, so that a user's habit finds it.
  static const Entry kNames[] = {
      {"windows-1251", Encoding::kWindows1251}, {"cp1251", Encoding::kWindows1251},
      {"utf-8", Encoding::kUtf8},               {"utf8", Encoding::kUtf8},
      {"utf-16le", Encoding::kUtf16Le},         {"utf-16be", Encoding::kUtf16Be},
      {"koi8-r", Encoding::kKoi8R},             {"koi8r", Encoding::kKoi8R},
      {"cp866", Encoding::kCp866},              {"ibm866", Encoding::kCp866},
      {"maccyrillic", Encoding::kMacCyrillic},  {"mac-cyrillic", Encoding::kMacCyrillic},
      {"iso-8859-5", Encoding::kIso8859_5},     {"iso8859-5", Encoding::kIso8859_5},
  };
  // The whole string is compared, so "utf-16le" does not stop at the "utf-16" test but goes on to
  // the table.
  if (lower == "auto") return Named::kAuto;
  if (lower == "utf-16" || lower == "utf16") return Named::kUtf16;
  for (const Entry& e : kNames)
    if (lower == e.name) {
      encoding = e.encoding;
      return Named::kEncoding;
    }
  return Named::kUnknown;
}

}  // namespace codepage
