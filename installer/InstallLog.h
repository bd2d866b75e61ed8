// The log that /LOG= asks for: one per run of Tamberly, written line by line as the steps happen
// (installer/LogLine.h says how a line looks), so that what a run did can be read afterwards
// even when it was ended from outside. Without /LOG= every call does nothing.
#pragma once

#include "installer/LogLine.h"

#include <string>

namespace install_log {

// Opens the log: made anew, or, for the copy that a program folder's installer handed over to,
// continued where the original stopped. "" when it is open; otherwise why it cannot be written.
// A link or a second name for another file is refused: the installer runs as administrator,
// and the log's folder may be anybody's.
std::string Open(const std::string& path, bool continued);
// Writes one event, if a log is open. A write that fails is not retried: the run goes on.
void Write(Event event, const std::string& text, int code = -1);
// Lets the log go (before a copy of this installer continues it).
void Close();

}  // namespace install_log
