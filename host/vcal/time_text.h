// Date and date-time texts of vCalendar 1.0 values ("20261224",
// "20261224T093000", "20261224T093000Z") and the calendar arithmetic the
// reader needs on them.
#ifndef KAVO_HOST_VCAL_TIME_TEXT_H
#define KAVO_HOST_VCAL_TIME_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vcal {

struct TimeText {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    bool has_time = false;  // false: a date
    bool utc = false;       // ends in 'Z'
};

// One of the three forms, each field in its range; blanks around it are
// allowed. nullopt otherwise.
std::optional<TimeText> ParseTimeText(std::string_view text);

// The text of the form that time has.
std::string FormatTimeText(const TimeText &time);

// Seconds from 1970-01-01T00:00:00 of the digits as they stand (no zone).
int64_t SecondsOf(const TimeText &time);

// The date-time of a count of seconds from 1970-01-01T00:00:00.
TimeText TimeOfSeconds(int64_t seconds, bool utc);

// The date days after the date of time, as a date.
TimeText DateAfter(const TimeText &time, int days);

}  // namespace vcal

#endif
