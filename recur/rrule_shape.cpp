/*
 * Decides whether an iCalendar recurrence can be said in one legacy rule form, and collects the
 * lists that form needs. ShapeOf first turns away parts no form can carry, then copies the BY
 * arrays into vectors, checking ranges on the way. FormOf runs last, because it chooses by
 * frequency and by which of those lists are filled. Every refusal returns a fresh RRuleShape, so
 * kNone comes with empty lists even when some had been filled.
 */
#include "recur/rrule_shape.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

namespace recur {
namespace {

// The values of a BY array up to its end mark.
template <size_t N>
std::vector<int> Values(const short (&array)[N]) {
    // The bound N ends the loop for an array that is full and has no end mark.
    std::vector<int> values;
    for (size_t i = 0; i < N && array[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (std::find(values.begin(), values.end(), array[i]) == values.end()) {
            values.push_back(array[i]);
        }
    }
    return values;
}

template <size_t N>
bool Empty(const short (&array)[N]) {
    return array[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

bool Gregorian(const icalrecurrencetype &recur) {
    return recur.rscale == nullptr || recur.rscale[0] == '\0' || strcasecmp(recur.rscale, "GREGORIAN") == 0;
}

// Splits BYDAY into plain weekdays and positioned ones; false when a
// position lies outside 1 to 5 from either end of the month.
bool SplitDays(const icalrecurrencetype &recur, RRuleShape &shape) {
    // libical packs position and weekday into one number: -22 is -(2 * 8 + 6), so the day is 6
    // (Friday) and the ordinal -2, the second last Friday.
    for (int value : Values(recur.by_day)) {
        const int day = icalrecurrencetype_day_day_of_week(static_cast<short>(value));
        const int ordinal = icalrecurrencetype_day_position(static_cast<short>(value));
        if (day < 1 || day > 7 || std::abs(ordinal) > 5) return false;
        if (ordinal == 0) {
            shape.weekdays.push_back(day);
        } else {
            shape.positions.push_back({ordinal, day});
        }
    }
    return true;
}

RRuleForm FormOf(const icalrecurrencetype &recur, const RRuleShape &shape) {
    const bool plain_days = !shape.weekdays.empty();
    const bool positions = !shape.positions.empty();
    const bool month_days = !shape.month_days.empty();
    const bool months = !shape.months.empty();
    const bool year_days = !shape.year_days.empty();
    switch (recur.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (positions || month_days || months || year_days) return RRuleForm::kNone;
        if (!plain_days) return RRuleForm::kDaily;
        // With a longer interval the days step across the weeks: every second day kept to Mondays
        // is a Monday every 14 days, not every week.
        return recur.interval == 1 ? RRuleForm::kWeekdays : RRuleForm::kNone;
    case ICAL_WEEKLY_RECURRENCE: {
        if (positions || month_days || months || year_days) return RRuleForm::kNone;
        // Weeks that start on another day than Monday group the days of an
        // every-n-weeks rule otherwise, which the legacy grammar cannot say.
        const bool monday_weeks = recur.week_start == ICAL_MONDAY_WEEKDAY || recur.week_start == ICAL_NO_WEEKDAY;
        // Every two weeks on TU and SU from a Tuesday, the first Sunday comes 5 days later with
        // Monday weeks but 12 days later with Sunday weeks. A single weekday recurs every 14 days
        // either way.
        if (!monday_weeks && recur.interval > 1 && shape.weekdays.size() > 1) return RRuleForm::kNone;
        return RRuleForm::kWeekdays;
    }
    case ICAL_MONTHLY_RECURRENCE:
        if (plain_days || months || year_days || (positions && month_days)) return RRuleForm::kNone;
        return positions ? RRuleForm::kMonthlyPositions : RRuleForm::kMonthlyDays;
    case ICAL_YEARLY_RECURRENCE:
        if (plain_days) return RRuleForm::kNone;
        if (year_days) {
            return positions || month_days || months ? RRuleForm::kNone : RRuleForm::kYearlyDays;
        }
        // Days of the month and positions count within the named months.
        if ((positions || month_days) && !months) return RRuleForm::kNone;
        return positions && month_days ? RRuleForm::kNone : RRuleForm::kYearlyMonths;
    default: return RRuleForm::kNone;
    }
}

}  // namespace

RRuleShape ShapeOf(const icalrecurrencetype &recur) {
    RRuleShape shape;
    if (!Empty(recur.by_second) || !Empty(recur.by_minute) || !Empty(recur.by_hour) || !Empty(recur.by_week_no) ||
        !Empty(recur.by_set_pos) || !Gregorian(recur) || recur.interval < 1 || !SplitDays(recur, shape)) {
        return RRuleShape{};
    }
    for (int value : Values(recur.by_month)) {
        // The leap test comes before the month number is taken, since that drops the leap mark and
        // 5L would pass as 5.
        if (icalrecurrencetype_month_is_leap(static_cast<short>(value))) return RRuleShape{};
        const int month = icalrecurrencetype_month_month(static_cast<short>(value));
        if (month < 1 || month > 12) return RRuleShape{};
        shape.months.push_back(month);
    }
    for (int day : Values(recur.by_month_day)) {
        if (day == 0 || std::abs(day) > 31) return RRuleShape{};
        shape.month_days.push_back(day);
    }
    for (int day : Values(recur.by_year_day)) {
        // Unlike days of the month, negative values are refused here.
        if (day < 1 || day > 366) return RRuleShape{};
        shape.year_days.push_back(day);
    }
    shape.form = FormOf(recur, shape);
    if (shape.form == RRuleForm::kNone) return RRuleShape{};
    return shape;
}

// Sorts copies, so the callers' lists keep their order. Repeats count: {2, 2} and {2} differ.
bool SameDays(const std::vector<int> &a, const std::vector<int> &b) {
    std::vector<int> x = a, y = b;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

}  // namespace recur
