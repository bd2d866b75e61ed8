// Everything quorlane-cli says to its user: the usage, and how it words each fault (the read and
// write failures that both converters word alike are in converter/FileMessages). Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "text/Encoding.h"
#include "text/FileMessages.h"
#include "text/Utf8To1251.h"

namespace cli::messages {

extern const char kHelp[];
// "quorlane-cli" and the project's one version (PROJECT_VERSION of the top-level CMakeLists).
extern const char kVersion[];
extern const char kHelpHint[];
// Put before every message on standard error.
extern const char kProgramPrefix[];

// The names that messages give standard input and output.
extern const char kStandardInput[];
extern const char kStandardOutput[];

// The command line.
std::string BadLength(const std::string& text);
std::string NeedsValue(const std::string& option);
std::string UnknownOption(const std::string& option);
extern const char kOutputTwice[];
extern const char kNoOutputName[];
extern const char kNoSource[];
extern const char kOutputWithManySources[];
extern const char kStandardInputTwice[];
std::string UnknownEncoding(const std::string& name);
extern const char kFromTwice[];

// Without --from: a source whose head looks like another encoding than 1251, taken as it is.
std::string LooksLike(const std::string& name, codepage::Encoding encoding);

// --from: a character that 1251 cannot hold, or bytes that the source's encoding has not, naming
// the file and the byte offset in its input.
std::string RecodeFault(const std::string& name, const codepage::Fault& fault);
// A book: damaged (where it broke) or protected, as books::BookError words it; and a character
// of its text that 1251 lacks, without --replace-missing (line: of the text made of the book).
std::string BadBook(const std::string& name, const std::string& what);
std::string BookRecodeFault(const std::string& name, const codepage::Fault& fault);

// --replace-missing: how many characters of a source were replaced.
std::string Replaced(const std::string& name, uint64_t count);

// Sources and targets. A reason is the system's own text; where it is empty no call failed.
std::string IsFolder(const std::string& path);
std::string CannotOpen(const std::string& path, const std::string& reason);
std::string CannotOpenForWriting(const std::string& path, const std::string& reason);
std::string CannotCreate(const std::string& path, const std::string& reason);
std::string CannotReplace(const std::string& path, const std::string& reason);
std::string Appeared(const std::string& path, const std::string& reason);
std::string TargetExists(const std::string& path);
std::string TargetIsSource(const std::string& target, const std::string& source);
std::string OutputIsSource(const std::string& source);

// The texts above in the form that the Windows file layer (converter/Files) takes them.
extern const file_messages::FileTexts kFileTexts;

}  // namespace cli::messages
