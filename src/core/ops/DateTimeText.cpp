/*
 * Produces the date.tim text from a LocalDateTime, taken either from the PC's local clock or from
 * typed "YYYY-MM-DD HH:MM" text whose weekday the calendar supplies, so both sources reach one
 * formatter.
 */
#include "core/ops/DateTimeText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace qel {

LocalDateTime LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now); // the same call with its arguments swapped
#else
    localtime_r(&now, &tm);
#endif
    // A leap second's 60 is clamped to 59 so second stays within a minute; tm_year counts from
    // 1900 and tm_mon from 0, hence the two offsets.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
            tm.tm_hour,        tm.tm_min,     std::min(tm.tm_sec, 59)};
}

std::string DateTimeText(const LocalDateTime& t) {
    char text[96];
    const int n = std::snprintf(text, sizeof text, "%d/%d/%d/%d/%d/%d", t.year, t.month, t.day,
                                t.weekday, t.hour, t.minute);
    // Six ints need at most 71 characters, so the 96-byte buffer never truncates; a negative
    // result on an encoding error gives empty text.
    return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string DateTimeText(const std::function<LocalDateTime()>& clock) {
    return DateTimeText(clock());
}

std::optional<LocalDateTime> ParseDateTime(std::string_view text) {
    // Exactly "YYYY-MM-DD HH:MM".
    if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':') {
        return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t width, int& out) {
        out = 0;
        for (std::size_t i = at; i < at + width; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    LocalDateTime t;
    if (!number(0, 4, t.year) || !number(5, 2, t.month) || !number(8, 2, t.day) ||
        !number(11, 2, t.hour) || !number(14, 2, t.minute)) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)},
                              day{static_cast<unsigned>(t.day)}};
    if (!date.ok() || t.hour > 23 || t.minute > 59) {
        return std::nullopt;
    }
    // Day of week from the validated date, Sunday 0: "2006-07-21 10:28" gives 5; second stays 0.
    t.weekday = static_cast<int>(weekday{sys_days{date}}.c_encoding());
    return t;
}

} // namespace qel
