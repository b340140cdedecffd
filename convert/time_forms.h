// The forms a time takes between host records and the calendar: UTC,
// floating local time of the machine's zone, a date; and what a change of
// form does to the days of a recurrence.
#pragma once

#include <optional>

#include <libical/ical.h>

// A UTC date-time as floating local time; a TZID time (its zone set, as
// icalproperty_get_datetime_with_component gives it) through its zone as
// well. Dates, floating times and times that cannot be converted are
// returned as they are.
icaltimetype wincal_ToLocalFloating(const icaltimetype &time);

// A floating local date-time as UTC; as it is when it cannot be converted.
icaltimetype wincal_LocalToUtc(const icaltimetype &local);

// What a date stands for where a date-time is wanted: an exception falls
// at the start's time of day, an end of recurrence after the whole day.
enum class wincal_DateMeaning { kAtStartTime, kWholeDay };

// time (a date, a floating or a UTC date-time) in the form of start, so
// that DTSTART, UNTIL and EXDATE share one: a date for a date start, UTC
// for a UTC start, floating local time for any other. Without a start the
// time is returned as it is.
icaltimetype wincal_InFormOf(const icaltimetype &time, const std::optional<icaltimetype> &start,
                             wincal_DateMeaning meaning);

// Days from the date of before to the date of after (-1, 0 or 1 when a
// start moved across midnight).
int wincal_DaysMoved(const icaltimetype &before, const icaltimetype &after);

// Moves the plain weekdays (BYDAY without a position) and the days of the
// month (BYMONTHDAY) of recur by days, so that a rule keeps its instants
// when its start moves to another day by a change of zone. A month day that
// would leave 1 to 28 stays (it names another day in some months), as do
// positioned weekdays, which a one-day move does not keep.
void wincal_MoveRecurrenceDays(icalrecurrencetype &recur, int days);
