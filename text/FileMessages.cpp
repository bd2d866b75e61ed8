/*
 * Builds each message from a fixed phrase and the quoted path; read and write failures add a colon
 * and the reason, even when the reason is empty.
 */
#include "text/FileMessages.h"

namespace file_messages {

std::string Quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

std::string ReadFailed(std::string_view path, std::string_view reason) {
  return "Ошибка чтения файла " + Quoted(path) + ": " + std::string(reason);
}

std::string WriteFailed(std::string_view path, std::string_view reason) {
  return "Ошибка записи в файл " + Quoted(path) + ": " + std::string(reason);
}

std::string UnableToCreate(std::string_view path) { return "Unable to create file " + Quoted(path); }

}  // namespace file_messages
