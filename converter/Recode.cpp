#include "Recode.h"

namespace recode {

namespace {

constexpr char kMark[] = "\xEF\xBB\xBF";

[[noreturn]] void Report(const codepage::Fault& fault) {
  const std::string line = "В строке " + std::to_string(fault.line);
  if (fault.kind == codepage::Fault::Kind::kNotUtf8)
    throw RecodeError(line + " есть байты, которых не бывает в тексте UTF-8: " + codepage::HexBytes(fault.evidence));
  throw RecodeError(line + " есть символ " + codepage::CodePointName(fault.code) +
                    ", которого нет в кодировке Windows-1251");
}

}  // namespace

bool LooksLikeUtf8(std::string_view head, bool whole) {
  if (head.substr(0, 3) == kMark) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(head.data());
  bool wide = false;
  for (size_t at = 0; at < head.size();) {
    char32_t c;
    const int length = codepage::DecodeUtf8(p + at, head.size() - at, c);
    if (length == 0) return !whole && wide;
    if (length < 0) return false;
    wide = wide || length > 1;
    at += static_cast<size_t>(length);
  }
  return wide;
}

Utf8To1251::Utf8To1251(records::Source& in, size_t block) : codepage::Utf8To1251(in, Report, block) {}

}  // namespace recode
