// All-day events the way phones mark them when they do not write dates:
// from midnight to the last minute of a day, from midnight to midnight of a
// later day, or with an entry type of a whole day (Symbian and EPOC agendas).
#ifndef KAVO_HOST_VCAL_ALL_DAY_MARKS_H
#define KAVO_HOST_VCAL_ALL_DAY_MARKS_H

#include <string>
#include <string_view>

#include "kavo/kavo.h"

namespace vcal {

// When an event record that is not all-day carries such a mark, its start
// becomes the start's date, its end the date after its last day, and
// all_day 1. entry_type is the value of the event's X-EPOCAGENDAENTRYTYPE
// (empty without one): ANNIVERSARY and EVENT mark whole days whatever the
// times, while the times mark them only when both are floating: "00:00 to
// 23:59" or "23:59:59" on the same or a later day, "00:00 to 00:00" of a
// later day. mark receives what marked it ("00:00 to 23:59",
// "X-EPOCAGENDAENTRYTYPE:EVENT", ...), or "" when nothing did. false when
// the allocator fails (all_day is still 0 then).
bool MarkAllDay(tKAVO_Object &rec, std::string_view entry_type, std::string &mark);

}  // namespace vcal

#endif
