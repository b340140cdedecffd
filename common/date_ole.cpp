// OLE Automation date arithmetic: day 0 is 30 December 1899, the fraction
// the time of day; before day 0 the whole part is negative while the
// fraction still counts forward from that day's midnight. Second resolution.
#include <cmath>

#include "common/date.h"
#include "platform/local_time.h"

namespace {

// Range that the OLE conversions accept: 1 January 100 to 31 December 9999.
constexpr double kFirstDay = -657434.0;
constexpr double kLastDay = 2958465.0;
constexpr long kSecondsPerDay = 86400;

// Days from 1 January 1970 of a proleptic Gregorian date (month 1-12).
long DaysFromCivil(long year, long month, long day) {
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yoe = year - era * 400;
    const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long days, long *year, long *month, long *day) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp + (mp < 10 ? 3 : -9);
    *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

const long kEpochOffset = DaysFromCivil(1899, 12, 30);

// Broken-down time to an OLE date; false when the fields cannot form one.
// Days and times past their month or day are carried over (day 32 of
// March is 1 April), as the platform conversion does.
bool OleFromParts(const DATE_Parts &p, double *date) {
    if (p.month < 1 || p.month > 12 || p.year < 100 || p.year > 9999) return false;
    const long seconds = p.hour * 3600L + p.minute * 60L + p.second;
    long days = DaysFromCivil(p.year, p.month, 1) + (p.day - 1) - kEpochOffset;
    days += seconds / kSecondsPerDay;
    const double fraction = static_cast<double>(seconds % kSecondsPerDay) / kSecondsPerDay;
    const double value = days >= 0 ? days + fraction : days - fraction;
    if (value < kFirstDay || value >= kLastDay + 1.0) return false;
    *date = value;
    return true;
}

bool ToCivil(const DATE_Parts &p, kavo::platform::CivilTime *t) {
    t->year = p.year;
    t->month = p.month;
    t->day = p.day;
    t->hour = p.hour;
    t->minute = p.minute;
    t->second = p.second;
    return true;
}

// Calendar fields back into the SYSTEMTIME layout; false when a field
// does not fit it.
bool FromCivil(const kavo::platform::CivilTime &t, DATE_Parts *p) {
    if (t.year < 0 || t.year > 65535) return false;
    *p = DATE_MakeParts(t.year, t.month, t.day, t.hour, t.minute, t.second);
    return true;
}

}  // namespace

bool DATE_ToParts(double date, DATE_Parts *parts) {
    if (!parts || !std::isfinite(date) || date < kFirstDay || date >= kLastDay + 1.0) return false;
    double whole = date >= 0 ? std::floor(date) : std::ceil(date);
    long days = static_cast<long>(whole);
    long seconds = std::lround(std::fabs(date - whole) * kSecondsPerDay);
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        days += 1;
    }
    // A negative date with a fraction lies within its (negative) day.
    long year, month, day;
    CivilFromDays(days + kEpochOffset, &year, &month, &day);
    if (year < 100 || year > 9999) return false;
    DATE_Parts out = DATE_MakeParts(year, month, day, seconds / 3600, seconds / 60 % 60, seconds % 60);
    out.day_of_week = static_cast<uint16_t>(((days % 7) + 7 + 6) % 7);  // day 0 was a Saturday
    *parts = out;
    return true;
}

DATE_Parts DATE_MakeParts(int year, int month, int day, int hour, int minute, int second) {
    DATE_Parts parts;
    parts.year = static_cast<uint16_t>(year);
    parts.month = static_cast<uint16_t>(month);
    parts.day = static_cast<uint16_t>(day);
    parts.hour = static_cast<uint16_t>(hour);
    parts.minute = static_cast<uint16_t>(minute);
    parts.second = static_cast<uint16_t>(second);
    return parts;
}

DATE_Value DATE_FromParts(const DATE_Parts &parts) {
    DATE_Value value;
    double date = DATE_NONE;
    if (!OleFromParts(parts, &date)) {
        value.status = DATE_Status::Invalid;
        return value;
    }
    value.date = date;
    DATE_Parts back;
    const bool same = DATE_ToParts(date, &back) && back.year == parts.year && back.month == parts.month &&
                      back.day == parts.day && back.hour == parts.hour && back.minute == parts.minute &&
                      back.second == parts.second;
    value.status = same ? DATE_Status::Valid : DATE_Status::Invalid;
    return value;
}

double DATE_Linear(double date) {
    if (date >= 0) return date;
    const double c = std::ceil(date);
    return c - (date - c);
}

// The zone conversions take only real moments, as the platform's do: the C
// library would quietly carry month 13 or day 32 over into a valid date.
bool DATE_LocalToUtc(const DATE_Parts &local, DATE_Parts *utc) {
    if (DATE_FromParts(local).status != DATE_Status::Valid) return false;
    kavo::platform::CivilTime in, out;
    ToCivil(local, &in);
    if (!utc || !kavo::platform::LocalTime_ToUtc(in, &out)) return false;
    return FromCivil(out, utc);
}

bool DATE_UtcToLocal(const DATE_Parts &utc, DATE_Parts *local) {
    if (DATE_FromParts(utc).status != DATE_Status::Valid) return false;
    kavo::platform::CivilTime in, out;
    ToCivil(utc, &in);
    if (!local || !kavo::platform::LocalTime_FromUtc(in, &out)) return false;
    return FromCivil(out, local);
}
