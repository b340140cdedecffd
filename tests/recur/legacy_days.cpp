/*
 * Works out by plain calendar arithmetic which days a legacy rule falls on, and writes the rule as
 * legacy text. LegacyDays asks PeriodDays for one period after another, stepping by the interval,
 * and cuts the result at the start, the horizon, the end date and the count. PeriodDays hands day
 * numbers and positioned weekdays within a month to MonthDays and PositionDays. Dates are compared
 * and shifted as serial day numbers, so both conversions must stay exact inverses.
 */
#include "tests/recur/legacy_days.h"

#include <algorithm>
#include <cstdio>

namespace recur_test {
namespace {

// Days since 1 January 1970 of a civil date, and back.
long DaysFromCivil(int y, int m, int d) {
    // Years are taken to begin in March, which puts the leap day last; January and February
    // therefore belong to the year before. 1 January 1970 becomes year 1969 with doy 306, and the
    // sum comes to 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Day CivilFromDays(long z) {
    z += 719468;
    // Division truncates towards zero, so negative values are shifted first to round down to the
    // right 400-year era.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

long Serial(const Day &day) { return DaysFromCivil(day.year, day.month, day.day); }

const char *const kCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

void AppendGroups(std::string &text, const std::vector<PositionGroup> &groups) {
    for (const PositionGroup &g : groups) {
        // The sign follows the number: 2 is written "2+" and -1 is written "1-".
        for (int o : g.ordinals) text += " " + std::to_string(o < 0 ? -o : o) + (o < 0 ? "-" : "+");
        for (int w : g.weekdays) text += std::string(" ") + kCodes[w - 1];
    }
}

void AppendDayNumbers(std::string &text, const std::vector<int> &days) {
    for (int d : days) text += d == -1 ? std::string(" LD") : " " + std::to_string(d < 0 ? -d : d) + (d < 0 ? "-" : "");
}

// The days of a month that a list of day numbers names.
void MonthDays(int year, int month, const std::vector<int> &numbers, std::vector<Day> &out) {
    const int length = DaysInMonth(year, month);
    for (int n : numbers) {
        // Negative numbers count back from the month's end: -1 in a 30-day month gives 30. Day 31
        // there, or a number 0, falls outside the range and adds nothing.
        const int d = n > 0 ? n : length + 1 + n;
        if (d >= 1 && d <= length) out.push_back({year, month, d});
    }
}

// The days of a month that positioned weekdays name.
void PositionDays(int year, int month, const std::vector<PositionGroup> &groups, std::vector<Day> &out) {
    const int length = DaysInMonth(year, month);
    for (const PositionGroup &g : groups) {
        for (int o : g.ordinals) {
            for (int w : g.weekdays) {
                // Adding 7 keeps the remainder from going negative. For the last Monday of May
                // 2026, the 1st is a Friday (6), so first is 4, count is 4, index is 3 and the day
                // is 25. A fifth weekday the month lacks is dropped.
                const int first = 1 + (w - WeekdayOf({year, month, 1}) + 7) % 7;
                const int count = (length - first) / 7 + 1;
                const int index = o > 0 ? o - 1 : count + o;
                if (index >= 0 && index < count) out.push_back({year, month, first + 7 * index});
            }
        }
    }
}

}  // namespace

int WeekdayOf(const Day &day) {
    // 1 January 1970 was a Thursday (5).
    return static_cast<int>(((Serial(day) % 7 + 7) % 7 + 4) % 7) + 1;
}

int DaysInMonth(int year, int month) {
    static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kLengths[month - 1];
}

std::string DayText(const Day &day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", day.year, day.month, day.day);
    return text;
}

std::string LegacyModel::Text() const {
    static const char *const kHeads[] = {"D", "W", "MP", "MD", "YM", "YD"};
    // Kind indexes this table, so its order must match the enum.
    std::string text = kHeads[kind] + std::to_string(interval);
    switch (kind) {
    case kWeekly:
        for (int w : items) text += std::string(" ") + kCodes[w - 1];
        break;
    case kMonthlyPos: AppendGroups(text, groups); break;
    case kMonthlyDay: AppendDayNumbers(text, items); break;
    case kYearlyMonth:
    case kYearlyDay:
        for (int n : items) text += " " + std::to_string(n);
        break;
    default: break;
    }
    // A default count writes no mark, and kForeverUntil writes both "#0" here and the date further
    // down.
    if (end == kCount) text += " #" + std::to_string(count);
    if (end == kForever || end == kForeverUntil) text += " #0";
    if (nested == kMonthlyDay || nested == kMonthlyPos) {
        text += nested == kMonthlyDay ? " MD1" : " MP1";
        if (nested == kMonthlyDay)
            AppendDayNumbers(text, nested_days);
        else
            AppendGroups(text, nested_groups);
        size_t per_month = nested_days.size();
        if (nested == kMonthlyPos) {
            per_month = 0;
            for (const PositionGroup &g : nested_groups) per_month += g.ordinals.size() * g.weekdays.size();
        }
        // Only a nested part naming exactly one day per month gets its own "#1".
        if (per_month == 1) text += " #1";
    }
    if (end == kUntil || end == kForeverUntil) {
        char date[24];
        // The time is split from seconds of the day: 86340 is written T235900.
        std::snprintf(date, sizeof date, " %04d%02d%02dT%02d%02d%02d", until.year, until.month, until.day,
                      until_seconds / 3600, until_seconds / 60 % 60, until_seconds % 60);
        text += date;
    }
    return text;
}

std::vector<Day> LegacyModel::PeriodDays(const Day &start, int k) const {
    std::vector<Day> days;
    switch (kind) {
    case kDaily: days.push_back(CivilFromDays(Serial(start) + k)); break;
    case kWeekly: {
        // Weeks run from Monday, as an RRULE's do by default.
        const long monday = Serial(start) - (WeekdayOf(start) + 5) % 7 + 7L * k;
        const std::vector<int> weekdays = items.empty() ? std::vector<int>{WeekdayOf(start)} : items;
        for (int w : weekdays) days.push_back(CivilFromDays(monday + (w + 5) % 7));
        break;
    }
    case kMonthlyPos:
    case kMonthlyDay: {
        // Months are counted from January of the start's year: a November start with k = 3 gives
        // 13, which is February of the next year.
        const int months = start.month - 1 + k;
        const int year = start.year + months / 12, month = months % 12 + 1;
        if (kind == kMonthlyPos)
            PositionDays(year, month, groups, days);
        else
            MonthDays(year, month, items.empty() ? std::vector<int>{start.day} : items, days);
        break;
    }
    case kYearlyMonth: {
        const int year = start.year + k;
        for (int month : items.empty() ? std::vector<int>{start.month} : items) {
            // Without a nested part the start's day is used, so a start on the 31st gives nothing
            // in shorter months.
            if (nested == kMonthlyPos)
                PositionDays(year, month, nested_groups, days);
            else
                MonthDays(year, month, nested == kMonthlyDay ? nested_days : std::vector<int>{start.day}, days);
        }
        break;
    }
    case kYearlyDay: {
        const int year = start.year + k;
        const long first = DaysFromCivil(year, 1, 1), length = DaysFromCivil(year + 1, 1, 1) - first;
        if (items.empty()) {
            MonthDays(year, start.month, {start.day}, days);
        }
        for (int n : items) {
            // Day 366 exists only in leap years and is skipped in the others.
            if (n <= length) days.push_back(CivilFromDays(first + n - 1));
        }
        break;
    }
    }
    // Lists may name days in any order or twice. std::unique removes only neighbouring repeats,
    // and LegacyDays stops at the first day past a limit, so both need sorted days.
    std::sort(days.begin(), days.end(), [](const Day &a, const Day &b) { return Serial(a) < Serial(b); });
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

std::vector<std::string> LegacyDays(const LegacyModel &rule, const Day &start, int start_seconds, int years) {
    const long horizon = DaysFromCivil(start.year + years, 1, 1);
    const long first = Serial(start);
    // -1 stands for no limit.
    const int limit = rule.end == LegacyModel::kCount ? rule.count : rule.end == LegacyModel::kDefaultCount ? 2 : -1;
    const bool until = rule.end == LegacyModel::kUntil || rule.end == LegacyModel::kForeverUntil;
    const long until_day = Serial(rule.until);
    // Periods that can still hold a day before the horizon.
    const int periods = rule.kind == LegacyModel::kDaily    ? 366 * (years + 1)
                        : rule.kind == LegacyModel::kWeekly ? 53 * (years + 1)
                        : rule.kind == LegacyModel::kMonthlyPos || rule.kind == LegacyModel::kMonthlyDay
                            ? 12 * (years + 1)
                            : years + 1;
    std::vector<std::string> out;
    // The interval must be positive, or k would not advance.
    for (int k = 0; k < periods; k += rule.interval) {
        const std::vector<Day> days = rule.PeriodDays(start, k);
        for (const Day &day : days) {
            const long serial = Serial(day);
            // The first period can hold days before the start; they are passed over without using
            // up the count.
            if (serial < first) continue;
            if (serial >= horizon) return out;
            // On the end day itself the start time decides: a 09:00 start (32400) is past an end
            // at 00:00, so that day is left out.
            if (until && (serial > until_day || (serial == until_day && start_seconds > rule.until_seconds)))
                return out;
            // Tested before adding, so a count of 0 gives an empty list.
            if (limit >= 0 && static_cast<int>(out.size()) >= limit) return out;
            out.push_back(DayText(day));
        }
    }
    return out;
}

}  // namespace recur_test
