// Occurrences of an iCalendar RRULE as libical's recurrence iterator
// expands them, for comparing what two rules mean.
#pragma once

#include <string>
#include <vector>

#include <libical/ical.h>

namespace recur_test {

// "YYYYMMDD" of every occurrence of rrule from start (which counts as the
// first occurrence when it matches) that falls before the first day of the
// year start.year + years. A rule libical cannot read gives one entry
// "unreadable: <rrule>".
std::vector<std::string> ICalDays(const std::string &rrule, const icaltimetype &start, int years);
// The same, each occurrence (of a start with its zone set) taken as a day of
// the zone frame: UTC days of a Sydney rule, say.
std::vector<std::string> ICalDays(const std::string &rrule, const icaltimetype &start, int years, icaltimezone *frame);

}  // namespace recur_test
