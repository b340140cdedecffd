// Which legacy rule form, if any, gives the same days as an iCalendar
// recurrence, with the lists that form needs.
#pragma once

#include <vector>

#include <libical/ical.h>

namespace recur {

enum class RRuleForm {
    kNone,              // no legacy form gives the same days
    kDaily,             // daily without BY parts
    kWeekdays,          // weekly, or daily on weekdays: the weekly form with weekdays
    kMonthlyPositions,  // monthly on positioned weekdays
    kMonthlyDays,       // monthly on days of the month, or on the start's day
    kYearlyMonths,      // yearly in months (on days of the month, on positioned
                        // weekdays, or on the start's day), or on the start's date
    kYearlyDays,        // yearly on days of the year
};

// A weekday with its position in the month: ordinal 1 to 5 or -1 to -5,
// day 1 (Sunday) to 7 (Saturday).
struct Position {
    int ordinal;
    int day;
};

// The form and its lists, each value once, in the recurrence's order.
struct RRuleShape {
    RRuleForm form = RRuleForm::kNone;
    std::vector<int> weekdays;  // kWeekdays: 1 to 7
    std::vector<Position> positions;
    std::vector<int> month_days;  // -31 to 31, not 0
    std::vector<int> months;      // 1 to 12
    std::vector<int> year_days;   // 1 to 366
};

// The shape of recur. Parts that the legacy grammar has no word for
// (BYSETPOS, BYWEEKNO, BYHOUR, BYMINUTE, BYSECOND, a calendar scale other
// than the Gregorian one, leap months, days counted from the end of the
// year, weekdays within days of the month, a week start other than Monday
// where it changes the days) and frequencies below a day give kNone.
RRuleShape ShapeOf(const icalrecurrencetype &recur);

// Whether two weekday lists hold the same days, in any order.
bool SameDays(const std::vector<int> &a, const std::vector<int> &b);

}  // namespace recur
