// What a legacy rule of the forms that iCalendar can say means: a small
// model of such a rule, its text, and the days it falls on, worked out
// from the legacy grammar alone (no libical).
#pragma once

#include <string>
#include <vector>

namespace recur_test {

struct Day {
    int year, month, day;
    bool operator==(const Day &) const = default;
};

// Weekdays as the legacy grammar numbers them: 1 Sunday to 7 Saturday.
int WeekdayOf(const Day &day);
int DaysInMonth(int year, int month);
std::string DayText(const Day &day);  // "YYYYMMDD"

// A monthly-by-position group: every ordinal with every weekday.
struct PositionGroup {
    std::vector<int> ordinals;  // 1 to 5, -1 to -5
    std::vector<int> weekdays;  // 1 to 7
};

struct LegacyModel {
    enum Kind { kDaily, kWeekly, kMonthlyPos, kMonthlyDay, kYearlyMonth, kYearlyDay };
    enum End { kCount, kForever, kDefaultCount, kUntil, kForeverUntil };

    Kind kind = kDaily;
    int interval = 1;
    std::vector<int> items;             // weekdays, day numbers, months or year days
    std::vector<PositionGroup> groups;  // monthly by position
    // A yearly-by-month rule narrowed to days of its months (kMonthlyDay or
    // kMonthlyPos; kDaily for none).
    Kind nested = kDaily;
    std::vector<int> nested_days;
    std::vector<PositionGroup> nested_groups;
    End end = kForever;
    int count = 0;
    Day until{};
    int until_seconds = 0;  // time of day of the end date

    std::string Text() const;
    // The days of period k (0 is the start's own period) before the
    // interval is applied, in order, each once.
    std::vector<Day> PeriodDays(const Day &start, int k) const;
};

// "YYYYMMDD" of every occurrence from start (at start_seconds into the
// day) that falls before the first day of the year start.year + years.
std::vector<std::string> LegacyDays(const LegacyModel &rule, const Day &start, int start_seconds, int years);

}  // namespace recur_test
