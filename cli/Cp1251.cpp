#include "Cp1251.h"

#include <utility>

namespace cli {

namespace {

[[noreturn]] void Report(const std::string& name, const codepage::Fault& fault) {
  const std::string place = "Файл \"" + name + "\", смещение " + std::to_string(fault.offset) + ": ";
  if (fault.kind == codepage::Fault::Kind::kNotUtf8)
    throw EncodingError(place + "это не UTF-8 (байты " + codepage::HexBytes(fault.sequence) + ")");
  // Below U+00A0 the character is a control one, and showing it would say nothing.
  const std::string shown = fault.code >= 0xA0 ? " «" + std::string(fault.sequence) + "»" : "";
  throw EncodingError(place + "символа " + codepage::CodePointName(fault.code) + shown + " нет в кодировке 1251");
}

}  // namespace

Utf8To1251::Utf8To1251(records::Source& in, std::string name, size_t block)
    : codepage::Utf8To1251(in, [name = std::move(name)](const codepage::Fault& fault) { Report(name, fault); }, block) {}

}  // namespace cli
