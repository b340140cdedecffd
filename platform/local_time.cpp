// Local time conversions through the C library's time-zone database.
#include "platform/local_time.h"

#include <ctime>

namespace kavo::platform {

namespace {

std::tm ToTm(const CivilTime &t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    return tm;
}

CivilTime FromTm(const std::tm &tm) {
    CivilTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
}

}  // namespace

bool LocalTime_ToUtc(const CivilTime &local, CivilTime *utc) {
    if (!utc) return false;
    tzset();
    std::tm tm = ToTm(local);
    tm.tm_isdst = -1;  // let the zone's rules for that date decide
    // mktime answers -1 both for failure and for 1969-12-31T23:59:59 UTC;
    // tm_wday stays untouched only on failure.
    tm.tm_wday = -1;
    std::time_t seconds = std::mktime(&tm);
    if (seconds == static_cast<std::time_t>(-1) && tm.tm_wday == -1) return false;
    std::tm out{};
    if (!gmtime_r(&seconds, &out)) return false;
    *utc = FromTm(out);
    return true;
}

bool LocalTime_FromUtc(const CivilTime &utc, CivilTime *local) {
    if (!local) return false;
    tzset();
    std::tm tm = ToTm(utc);
    tm.tm_wday = -1;
    std::time_t seconds = timegm(&tm);
    if (seconds == static_cast<std::time_t>(-1) && tm.tm_wday == -1) return false;
    std::tm out{};
    if (!localtime_r(&seconds, &out)) return false;
    *local = FromTm(out);
    return true;
}

}  // namespace kavo::platform
