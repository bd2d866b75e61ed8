#include "installer/OleDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

constexpr double kMs = 1.0 / 86400000;

std::string Show(const DateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return text;
}

TEST(OleDate, KnownDatesBothWays) {
  struct Case {
    DateTime t;
    double value;
    int dayOfWeek;
  } cases[] = {
      {{1899, 12, 30}, 0.0, 6},
      {{1899, 12, 31}, 1.0, 0},
      {{1900, 1, 1, 12}, 2.5, 1},
      {{1900, 3, 1}, 61.0, 4},  // 1900 is no leap year
      {{2000, 1, 1}, 36526.0, 6},
      {{2000, 2, 29, 6}, 36585.25, 2},
      {{2023, 3, 15, 18}, 45000.75, 3},
      {{1899, 12, 30, 0, 0, 0, 1}, kMs, 6},
      {{2023, 3, 15, 13, 45, 30, 123}, 45000 + 49530123 * kMs, 3},
      {{1899, 12, 29, 6}, -1.25, 5},  // before the epoch the fraction still counts forward
      {{1899, 12, 29, 23, 59, 59, 999}, -1 - 86399999 * kMs, 5},
      {{1800, 1, 1}, -36522.0, 3},
      {{100, 1, 1}, -657434.0, 5},
      {{9999, 12, 31, 23, 59, 59, 999}, 2958465 + 86399999 * kMs, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.t));
    std::optional<double> value = ToOleDate(c.t);
    ASSERT_TRUE(value);
    EXPECT_DOUBLE_EQ(*value, c.value);
    std::optional<DateTime> back = FromOleDate(c.value);
    ASSERT_TRUE(back);
    EXPECT_EQ(Show(*back), Show(c.t));
    EXPECT_EQ(back->dayOfWeek, c.dayOfWeek);
  }
}

TEST(OleDate, EveryMillisecondSurvivesTheRoundTrip) {
  // Days across the whole range, each with a different time of day down to the millisecond.
  for (long long day = -657434; day <= 2958465; day += 997) {
    const long long ms = (day * 7919 % 86400000 + 86400000) % 86400000;
    const double value = day >= 0 ? day + ms / 86400000.0 : day - ms / 86400000.0;
    std::optional<DateTime> t = FromOleDate(value);
    ASSERT_TRUE(t) << day;
    ASSERT_EQ(((t->hour * 60LL + t->minute) * 60 + t->second) * 1000 + t->millisecond, ms)
        << Show(*t);
    std::optional<double> again = ToOleDate(*t);
    ASSERT_TRUE(again) << Show(*t);
    ASSERT_DOUBLE_EQ(*again, value) << Show(*t);
  }
}

TEST(OleDate, RoundsToTheNearestMillisecond) {
  struct Case {
    double value;
    DateTime t;
  } cases[] = {
      {0.4 * kMs, {1899, 12, 30}},
      {0.6 * kMs, {1899, 12, 30, 0, 0, 0, 1}},
      {1 - 0.4 * kMs, {1899, 12, 31}},              // carries into the next day
      {-1 - (1 - 0.4 * kMs), {1899, 12, 30}},       // before the epoch too, forward in time
      {45000 + 1000.4 * kMs, {2023, 3, 15, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    std::optional<DateTime> t = FromOleDate(c.value);
    ASSERT_TRUE(t) << c.value;
    EXPECT_EQ(Show(*t), Show(c.t)) << c.value;
  }
}

TEST(OleDate, RejectsWhatIsNoDate) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double value : {std::nan(""), inf, -inf, 2958466.0, 2958466.5, -657435.0, -1e300, 1e300})
    EXPECT_FALSE(FromOleDate(value)) << value;
  // The last millisecond of 9999 rounds up out of range.
  EXPECT_FALSE(FromOleDate(2958466.0 - 0.3 * kMs));

  const DateTime invalid[] = {
      {1900, 2, 29}, {2023, 4, 31}, {2023, 13, 1}, {2023, 0, 1}, {2023, 1, 0},
      {99, 12, 31},  {10000, 1, 1}, {2023, 1, 1, 24}, {2023, 1, 1, 0, 60},
      {2023, 1, 1, 0, 0, 60},       {2023, 1, 1, 0, 0, 0, 1000}, {2023, 1, 1, -1},
  };
  for (const DateTime& t : invalid) EXPECT_FALSE(ToOleDate(t)) << Show(t);
}

TEST(OleDate, MidnightIgnoresMilliseconds) {
  struct Case {
    DateTime t;
    bool midnight;
  } cases[] = {
      {{2023, 3, 15}, true},
      {{2023, 3, 15, 0, 0, 0, 500}, true},
      {{2023, 3, 15, 0, 0, 1}, false},
      {{2023, 3, 15, 0, 1}, false},
      {{2023, 3, 15, 12}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsMidnight(c.t), c.midnight) << Show(c.t);
}

}  // namespace
