// Generates a Windows Calendar-style iCalendar file of a given number of
// items: time zones, timed events in a zone or in UTC, all-day events,
// weekly, monthly and yearly rules, alarms, tasks with due dates, non-ASCII
// text and long folded descriptions. The same seed gives the same bytes.
#pragma once

#include <cstdint>
#include <string>

namespace kavo::bench {

struct CalendarShape {
    uint32_t items = 1000;
    uint64_t seed = 1;
};

// The whole file, CR LF line ends.
std::string GenerateCalendar(const CalendarShape &shape);

}  // namespace kavo::bench
