#include "installer/LogLine.h"

#include <cstdio>

namespace install_log {

const char* EventWord(Event event) {
  switch (event) {
    case Event::kStarted: return "started";
    case Event::kMade: return "made";
    case Event::kWritten: return "written";
    case Event::kReplaced: return "replaced";
    case Event::kDeleted: return "deleted";
    case Event::kRegistered: return "registered";
    case Event::kUnregistered: return "unregistered";
    case Event::kAsked: return "asked";
    case Event::kClosed: return "closed";
    case Event::kRefused: return "refused";
    case Event::kFailed: return "failed";
    case Event::kNote: return "note";
    case Event::kEnded: return "ended";
  }
  return "note";
}

std::string Line(const Time& time, Event event, const std::string& text, int code) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", time.year, time.month, time.day, time.hour,
                time.minute, time.second, time.millisecond);
  std::string line = stamp;
  line += EventWord(event);
  if (code >= 0) line += " [" + std::to_string(code) + "]";
  if (!text.empty()) line += ' ';
  // A CR LF, a lone CR or a lone LF is one break; breaks at the ends say nothing.
  std::string body;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      body += " | ";
    } else {
      body += text[i];
    }
  }
  while (body.size() >= 3 && body.compare(body.size() - 3, 3, " | ") == 0) body.resize(body.size() - 3);
  while (body.size() >= 3 && body.compare(0, 3, " | ") == 0) body.erase(0, 3);
  line += body;
  if (!text.empty() && body.empty()) line.pop_back();
  return line + "\r\n";
}

}  // namespace install_log
