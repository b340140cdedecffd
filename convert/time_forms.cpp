/*
 * Moves times between UTC, floating local time and plain dates, and shifts recurrence days to
 * match. Libical's zones serve only to reach UTC; the step between UTC and the machine's zone is
 * left to the platform layer. A time that layer cannot convert comes back unchanged, so callers
 * get no sign of the failure.
 */
#include "convert/time_forms.h"

#include "platform/local_time.h"

namespace {

using kavo::platform::CivilTime;

CivilTime CivilOf(const icaltimetype &time) {
    return {time.year, time.month, time.day, time.hour, time.minute, time.second};
}

icaltimetype DateTimeOf(const CivilTime &civil, bool utc) {
    // The null time has no zone and is no date, so the result is floating unless utc is set.
    icaltimetype out = icaltime_null_time();
    out.year = civil.year;
    out.month = civil.month;
    out.day = civil.day;
    out.hour = civil.hour;
    out.minute = civil.minute;
    out.second = civil.second;
    if (utc) out.zone = icaltimezone_get_utc_timezone();
    return out;
}

}  // namespace

icaltimetype wincal_ToLocalFloating(const icaltimetype &time) {
    if (time.is_date || icaltime_is_null_time(time) || time.zone == nullptr) return time;
    const icaltimetype utc = icaltime_is_utc(time) ? time
                                                   : icaltime_convert_to_zone(time, icaltimezone_get_utc_timezone());
    CivilTime local;
    if (!kavo::platform::LocalTime_FromUtc(CivilOf(utc), &local)) return time;
    return DateTimeOf(local, false);
}

icaltimetype wincal_LocalToUtc(const icaltimetype &local) {
    // Any zone other than UTC is not looked at: the digits are read as the machine's local time.
    if (local.is_date || icaltime_is_null_time(local) || icaltime_is_utc(local)) return local;
    CivilTime utc;
    if (!kavo::platform::LocalTime_ToUtc(CivilOf(local), &utc)) return local;
    return DateTimeOf(utc, true);
}

icaltimetype wincal_InFormOf(const icaltimetype &time, const std::optional<icaltimetype> &start,
                             wincal_DateMeaning meaning) {
    if (!start || icaltime_is_null_time(time)) return time;
    if (start->is_date) {
        if (time.is_date) return time;
        // Made local before the time is cut off: 20080315T230000Z on a machine two hours ahead is
        // 01:00 on the 16th, so the date is 20080316.
        icaltimetype date = wincal_ToLocalFloating(time);
        date.is_date = 1;
        date.hour = date.minute = date.second = 0;
        date.zone = nullptr;
        return date;
    }
    icaltimetype local = time;
    if (time.is_date) {
        local.is_date = 0;
        local.zone = nullptr;
        if (meaning == wincal_DateMeaning::kWholeDay) {
            local.hour = 23;
            local.minute = 59;
            local.second = 59;
        } else {
            // The date counts as a local day, so a UTC start lends its local time of day. Two
            // hours ahead of UTC, a start at 080000Z gives 10:00, which the last line turns back
            // into 080000Z.
            const icaltimetype at = icaltime_is_utc(*start) ? wincal_ToLocalFloating(*start) : *start;
            local.hour = at.hour;
            local.minute = at.minute;
            local.second = at.second;
        }
    } else {
        local = wincal_ToLocalFloating(time);
    }
    return icaltime_is_utc(*start) ? wincal_LocalToUtc(local) : local;
}

int wincal_DaysMoved(const icaltimetype &before, const icaltimetype &after) {
    icaltimetype a = before, b = after;
    // Times of day are dropped so that 23:30 to 00:30 the next day counts as 1, not 0.
    a.is_date = b.is_date = 1;
    a.zone = b.zone = nullptr;
    a.hour = a.minute = a.second = b.hour = b.minute = b.second = 0;
    const icaldurationtype span = icaltime_subtract(b, a);
    // Libical can give seven days as one week with days at 0, so both fields are added; the sign
    // is kept apart in is_neg.
    const int days = static_cast<int>(span.days + 7 * span.weeks);
    return span.is_neg ? -days : days;
}

void wincal_MoveRecurrenceDays(icalrecurrencetype &recur, int days) {
    if (days == 0) return;
    for (size_t i = 0; i < ICAL_BY_DAY_SIZE && recur.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const short value = recur.by_day[i];
        if (icalrecurrencetype_day_position(value) != 0) continue;
        const int weekday = icalrecurrencetype_day_day_of_week(value);  // 1 Sunday .. 7 Saturday
        if (weekday < 1 || weekday > 7) continue;
        // Counts from 0 and adds 7 to stay positive: Sunday (1) moved by -1 gives (0 - 1 + 7) % 7
        // + 1 = 7, Saturday.
        recur.by_day[i] = static_cast<short>((weekday - 1 + days % 7 + 7) % 7 + 1);
    }
    for (size_t i = 0; i < ICAL_BY_MONTHDAY_SIZE && recur.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int moved = recur.by_month_day[i] + days;
        // With days at 1, 15 becomes 16 while 28 stays; negative days, counted from the month's
        // end, stay too.
        if (recur.by_month_day[i] >= 1 && recur.by_month_day[i] <= 28 && moved >= 1 && moved <= 28)
            recur.by_month_day[i] = static_cast<short>(moved);
    }
}
