#include "installer/LogLine.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using install_log::Event;

TEST(LogLine, OneEventALineWithTimeWordCodeAndText) {
  const install_log::Time time{2027, 1, 5, 5, 3, 9, 42};
  struct Case {
    Event event;
    const char* text;
    int code;
    const char* line;
  };
  const Case cases[] = {
      {Event::kWritten, "C:\\Program Files\\Quorlane\\Quorlane.exe", -1,
       "2027-01-05 05:03:09.042 written C:\\Program Files\\Quorlane\\Quorlane.exe\r\n"},
      {Event::kMade, "C:\\Программы\\Мой Quorlane", -1, "2027-01-05 05:03:09.042 made C:\\Программы\\Мой Quorlane\r\n"},
      {Event::kRefused, "установлена более новая версия 2.0.0.0", 19,
       "2027-01-05 05:03:09.042 refused [19] установлена более новая версия 2.0.0.0\r\n"},
      {Event::kEnded, "выполнено", 0, "2027-01-05 05:03:09.042 ended [0] выполнено\r\n"},
      {Event::kEnded, "", 1618, "2027-01-05 05:03:09.042 ended [1618]\r\n"},
      // A message's own line breaks, of every kind, keep the event on one line.
      {Event::kFailed, "Не удалось удалить файлы программы:\r\nQuorlane.exe: занят\r\n", 9,
       "2027-01-05 05:03:09.042 failed [9] Не удалось удалить файлы программы: | Quorlane.exe: занят\r\n"},
      {Event::kNote, "a\nb\rc\r\n\r\nd", -1, "2027-01-05 05:03:09.042 note a | b | c |  | d\r\n"},
      {Event::kNote, "\r\n", -1, "2027-01-05 05:03:09.042 note\r\n"},
      {Event::kDeleted, "", -1, "2027-01-05 05:03:09.042 deleted\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(install_log::Line(time, c.event, c.text, c.code), c.line);
  }
  // Every field keeps its width: a tool may cut at fixed columns.
  EXPECT_EQ(install_log::Line({999, 12, 31, 23, 59, 59, 999}, Event::kStarted, "/S"),
            "0999-12-31 23:59:59.999 started /S\r\n");
}

TEST(LogLine, EveryEventHasAWordOfItsOwn) {
  const Event events[] = {Event::kStarted, Event::kMade,   Event::kWritten, Event::kReplaced, Event::kDeleted,
                          Event::kRegistered, Event::kUnregistered, Event::kAsked, Event::kClosed,
                          Event::kRefused, Event::kFailed, Event::kNote, Event::kEnded};
  std::set<std::string> words;
  for (Event event : events) {
    const std::string word = install_log::EventWord(event);
    EXPECT_TRUE(words.insert(word).second) << word;
    EXPECT_EQ(word.find(' '), std::string::npos);
  }
}

}  // namespace
