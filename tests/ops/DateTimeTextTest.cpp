// The date.tim text and the date parser behind `qeltool datetime --at`.

#include "core/ops/DateTimeText.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

// Fields are year/month/day/weekday/hour/minute with no zero padding, so {2006,7,21,5,10,28} gives
// "2006/7/21/5/10/28", 17 characters.
TEST(DateTimeText, FormatsWithoutLeadingZerosSecondsOrLineEnd) {
    struct Case {
        LocalDateTime time;
        const char* text;
    };
    const Case cases[] = {
        {{2006, 7, 21, 5, 10, 28}, "2006/7/21/5/10/28"},
        {{2024, 1, 1, 1, 0, 0}, "2024/1/1/1/0/0"},
        {{1999, 12, 31, 5, 23, 59}, "1999/12/31/5/23/59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeText(c.time), c.text);
    }
    // The clock is injectable.
    EXPECT_EQ(DateTimeText([] { return LocalDateTime{2006, 7, 21, 5, 10, 28}; }),
              "2006/7/21/5/10/28");
    EXPECT_EQ(DateTimeText(LocalDateTime{2006, 7, 21, 5, 10, 28}).size(), 17u);
}

// The parser works out the weekday with 0 for Sunday: 2006-07-21 gives 5, 2023-01-01 gives 0 and
// 2024-02-29 gives 4.
TEST(DateTimeText, ParsesCalendarDatesWithTheirWeekday) {
    const auto friday = ParseDateTime("2006-07-21 10:28");
    ASSERT_TRUE(friday);
    EXPECT_EQ(DateTimeText(*friday), "2006/7/21/5/10/28");
    const auto sunday = ParseDateTime("2023-01-01 00:00");
    ASSERT_TRUE(sunday);
    EXPECT_EQ(sunday->weekday, 0);
    const auto leap = ParseDateTime("2024-02-29 23:59");
    ASSERT_TRUE(leap);
    EXPECT_EQ(leap->weekday, 4);

    // Rejected: Feb 29 in a non-leap year, month 13 or 0, hour 24, minute 60, a missing time,
    // slashes, an unpadded month, seconds, non-digit years and the empty text.
    for (const char* bad :
         {"2006-02-29 10:00", "2006-13-01 10:00", "2006-00-10 10:00", "2006-07-21 24:00",
          "2006-07-21 10:60", "2006-07-21", "2006/07/21 10:28", "2006-7-21 10:28",
          "2006-07-21 10:28:00", "abcd-07-21 10:28", ""}) {
        EXPECT_FALSE(ParseDateTime(bad)) << bad;
    }
}

// The real time varies, so only the ranges of the fields are checked.
TEST(DateTimeText, TheLocalClockGivesAPlausibleTime) {
    const LocalDateTime now = LocalTimeNow();
    EXPECT_GE(now.year, 2000);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.weekday >= 0 && now.weekday <= 6);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
}

} // namespace
} // namespace qel
