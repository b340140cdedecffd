/*
 * Expands an RRULE with libical's iterator and lists the day of each occurrence as text; the short
 * overload passes a null frame, which leaves days as the iterator gives them.
 */
#include "tests/recur/ical_days.h"

#include <cstdio>

namespace recur_test {

std::vector<std::string> ICalDays(const std::string &rrule, const icaltimetype &start, int years) {
    return ICalDays(rrule, start, years, nullptr);
}

std::vector<std::string> ICalDays(const std::string &rrule, const icaltimetype &start, int years, icaltimezone *frame) {
    // libical's error number outlasts the call that set it, so an earlier error would make a good
    // rule look unreadable.
    icalerror_clear_errno();
    const icalrecurrencetype recur = icalrecurrencetype_from_string(rrule.c_str());
    if (recur.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR) {
        icalerror_clear_errno();
        return {"unreadable: " + rrule};
    }
    std::vector<std::string> days;
    icalrecur_iterator *it = icalrecur_iterator_new(recur, start);
    if (it == nullptr) return {"unreadable: " + rrule};
    const int end_year = start.year + years;
    // Daily rules give at most 366 days a year.
    for (size_t guard = 0; guard < 400u * static_cast<size_t>(years + 1); ++guard) {
        icaltimetype next = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(next) || next.year >= end_year) break;
        // The year limit was tested before this conversion, so a converted day can land just
        // across a year boundary.
        if (frame != nullptr && !next.is_date && next.zone != nullptr) next = icaltime_convert_to_zone(next, frame);
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02d%02d", next.year, next.month, next.day);
        days.push_back(text);
    }
    icalrecur_iterator_free(it);
    return days;
}

}  // namespace recur_test
