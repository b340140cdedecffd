/*
 * Parses and formats date texts and does arithmetic on them by way of a day count from 1970-01-01.
 * Conversions go through that count in both directions, so month ends and leap years need no
 * handling of their own in the callers.
 */
#include "host/vcal/time_text.h"

#include <cstdio>

#include "host/vcal/lines.h"

namespace vcal {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years run from March here, which puts the leap day last; January and February belong to the
    // year before.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int &y, int &m, int &d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing; the last term keeps day 146096, the end of the
    // 400-year cycle, in year 399 instead of 400.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Does no bounds check: the caller must have made sure that at + count lies within text.
bool Digits(std::string_view text, size_t at, size_t count, int &out) {
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<TimeText> ParseTimeText(std::string_view text) {
    text = WithoutBlanks(text);
    TimeText t;
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
        t.utc = true;
        text.remove_suffix(1);
    }
    t.has_time = text.size() == 15 && (text[8] == 'T' || text[8] == 't');
    if (text.size() != 8 && !t.has_time) return std::nullopt;
    if (t.utc && !t.has_time) return std::nullopt;
    if (!Digits(text, 0, 4, t.year) || !Digits(text, 4, 2, t.month) || !Digits(text, 6, 2, t.day)) return std::nullopt;
    if (t.has_time && (!Digits(text, 9, 2, t.hour) || !Digits(text, 11, 2, t.minute) || !Digits(text, 13, 2, t.second)))
        return std::nullopt;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    // The month test comes first because it guards the index into kDays.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1] + (t.month == 2 && leap))
        return std::nullopt;
    // Second 60 passes as a leap second; SecondsOf then counts it as second 0 of the next minute.
    if (t.hour > 23 || t.minute > 59 || t.second > 60) return std::nullopt;
    return t;
}

std::string FormatTimeText(const TimeText &time) {
    char buffer[24];
    if (!time.has_time) {
        std::snprintf(buffer, sizeof(buffer), "%04d%02d%02d", time.year, time.month, time.day);
    } else {
        std::snprintf(buffer, sizeof(buffer), "%04d%02d%02dT%02d%02d%02d%s", time.year, time.month, time.day, time.hour,
                      time.minute, time.second, time.utc ? "Z" : "");
    }
    return buffer;
}

int64_t SecondsOf(const TimeText &time) {
    return DaysFromCivil(time.year, time.month, time.day) * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

TimeText TimeOfSeconds(int64_t seconds, bool utc) {
    // Rounds down, so that rest is never negative: -1 gives day -1 and rest 86399, which is
    // 1969-12-31 23:59:59.
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t rest = seconds - days * 86400;
    TimeText t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    t.has_time = true;
    t.utc = utc;
    return t;
}

TimeText DateAfter(const TimeText &time, int days) {
    // has_time and utc keep their false defaults, which makes the result a plain date:
    // 20261231T093000 and 1 day give 20270101.
    TimeText t;
    CivilFromDays(DaysFromCivil(time.year, time.month, time.day) + days, t.year, t.month, t.day);
    return t;
}

}  // namespace vcal
