#include "converter/WindowMessages.h"

namespace window_messages {

std::string RecodeFault(const codepage::Fault& fault) {
  const std::string line = "В строке " + std::to_string(fault.line);
  if (fault.kind == codepage::Fault::Kind::kNotUtf8)
    return line + " есть байты, которых не бывает в тексте UTF-8: " + codepage::HexBytes(fault.evidence);
  return line + " есть символ " + codepage::CodePointName(fault.code) + ", которого нет в кодировке Windows-1251";
}

std::string ReplaceQuestion(const codepage::Fault& fault) {
  return "В строке " + std::to_string(fault.line) + " есть символ " + codepage::CodePointName(fault.code) + " «" +
         std::string(fault.sequence) + "», которого нет в кодировке Windows-1251.\r\n"
         "Заменять такие символы похожими (или знаком «?») и продолжить преобразование?";
}

std::string ReplacedCount(uint64_t count) { return " (заменено символов: " + std::to_string(count) + ")"; }

std::string CannotOpen(const std::string& path, const std::string&) {
  return "Unable to open file " + file_messages::Quoted(path);
}

std::string CannotCreate(const std::string& path, const std::string&) {
  return file_messages::UnableToCreate(path);
}

// The window always replaces its target (its save dialog has asked), so a target that appears
// during the run is replaced too, and the window never words that case apart.
const file_messages::FileTexts kFileTexts = {CannotOpen, CannotCreate, CannotCreate, CannotCreate};

}  // namespace window_messages
