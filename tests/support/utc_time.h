#pragma once
// A UTC moment from its calendar fields, for tests that set clocks and starts.

#include <ctime>

namespace kavo::test {

inline std::time_t UtcTime(int year, int month, int day, int hour, int minute) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return timegm(&fields);
}

}  // namespace kavo::test
