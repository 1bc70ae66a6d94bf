#pragma once
// The text of "date.tim", the file that sets the printer's clock:
// "%d/%d/%d/%d/%d/%d" with the year, month (1-12), day of the month, day of
// the week (0 = Sunday), hour (0-23) and minute; decimal without leading
// zeros, no seconds, no line end, no terminating zero byte.
// Friday, 21 July 2006, 10:28 gives "2006/7/21/5/10/28".

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

struct LocalDateTime {
    int year = 0;
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int weekday = 0; // 0 = Sunday ... 6 = Saturday
    int hour = 0;    // 0-23
    int minute = 0;
    int second = 0;  // not in date.tim; backups are named to the second
};

inline constexpr const char* kDateTimeFileName = "date.tim";

// The PC's local time now.
LocalDateTime LocalTimeNow();

std::string DateTimeText(const LocalDateTime& time);

// The text for the time `clock` gives (the PC's local time by default).
std::string DateTimeText(const std::function<LocalDateTime()>& clock = LocalTimeNow);

// "YYYY-MM-DD HH:MM" as a calendar date and time with its day of the week;
// nothing when the text is not such a date and time.
std::optional<LocalDateTime> ParseDateTime(std::string_view text);

} // namespace qel
