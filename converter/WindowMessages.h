// The Quorlane window's own texts: its status line, its questions, what goes wrong with a text or
// a file (the read and write failures that both converters word alike are in FileMessages), and
// what the thin layer says on its behalf. Plain C++, so that the tests check them natively.
#pragma once

#include "text/FileMessages.h"
#include "text/Utf8To1251.h"
#include "win32/LayerTexts.h"

#include <cstdint>
#include <string>

namespace window_messages {

// The status line: at the start, once a source is chosen (its name follows), while the output is
// written (its name follows).
extern const char kHelpHint[];
extern const char kOpened[];
extern const char kSaving[];
extern const char kLengthBelowOne[];
// The conversion's thread or its event could not be made; the system's reason follows.
extern const char kCannotStartConversion[];

// Asked once a source is taken for UTF-8: whether it is to be recoded to 1251.
std::string RecodeQuestion(const std::string& sourceName);
// F1 with no help page beside the program, or one that the system would not open.
std::string NoHelpFile(const std::string& page);
std::string CannotOpenHelp(const std::string& page, const std::string& reason);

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
// For the window's Application, and for its file dialogs.
extern const win::LayerTexts kLayerTexts;
extern const win::FileDialogTexts kFileDialogTexts;

}  // namespace window_messages
