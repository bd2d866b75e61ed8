// The Quorlane window's own texts for what goes wrong with a text or a file (the read and write
// failures that both converters word alike are in FileMessages). Plain C++, so that the tests
// check them natively.
#pragma once

#include "text/FileMessages.h"
#include "text/Utf8To1251.h"

#include <cstdint>
#include <string>

namespace window_messages {

// A character that 1251 cannot hold, or bytes that are not UTF-8, naming the line (lines counted
// by their LF, from 1).
std::string RecodeFault(const codepage::Fault& fault);

// Asked at the first character that 1251 lacks (a kNotIn1251 fault), naming its line, its code and
// the character itself: whether that one and every later one are to be replaced and the
// conversion go on.
std::string ReplaceQuestion(const codepage::Fault& fault);
// Follows the saving text in the status line at the end of a conversion that replaced characters.
std::string ReplacedCount(uint64_t count);

// The window names the file and leaves the system's reason out.
std::string CannotOpen(const std::string& path, const std::string& reason);
std::string CannotCreate(const std::string& path, const std::string& reason);

// For files::OpenSource and files::PendingTarget.
extern const file_messages::FileTexts kFileTexts;

}  // namespace window_messages
