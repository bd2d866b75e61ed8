#include "converter/WindowMessages.h"

namespace window_messages {

const char kHelpHint[] = " Справка - файл QuorHLP.htm";
const char kOpened[] = " Открыт файл: ";
const char kSaving[] = " Сохраняю файл: ";
const char kLengthBelowOne[] = "Число символов в строке должно быть не меньше 1";
const char kCannotStartConversion[] = "Не удалось начать преобразование: ";

std::string RecodeQuestion(const std::string& sourceName) {
  return "Текст «" + sourceName +
         "» записан в кодировке UTF-8, а плейер читает тексты в кодировке Windows-1251.\r\n"
         "Перекодировать текст перед преобразованием?";
}

std::string NoHelpFile(const std::string& page) { return "Нет файла справки \"" + page + "\""; }

std::string CannotOpenHelp(const std::string& page, const std::string& reason) {
  return "Не удалось открыть справку \"" + page + "\": " + reason;
}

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

const win::LayerTexts kLayerTexts = {
    .cannotMakeWindow = [](const std::string& reason) { return "Не удалось создать окно программы: " + reason; },
    .noPicture = [](const std::string& name, const std::string& reason) { return "Нет картинки " + name + ": " + reason; },
    .unexpectedError = "Непредвиденная ошибка",
};

const win::FileDialogTexts kFileDialogTexts = {
    .cannotOpen = [](const std::string& code) { return "Не удалось открыть окно выбора файла (код " + code + ")"; },
    .replaceFile = [](const std::string& name) { return "Файл «" + name + "» уже существует.\nЗаменить его?"; },
};

}  // namespace window_messages
