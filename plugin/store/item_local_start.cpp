#include "plugin/store/item_local_start.h"

#include "convert/time_forms.h"

namespace {

// The zone a TZID names for this item: its calendar's VTIMEZONE first,
// then the library's built-in zones; null when none is known.
icaltimezone *ZoneOf(icalcomponent *item, const char *tzid) {
    if (tzid == nullptr || *tzid == '\0') return nullptr;
    if (icalcomponent *calendar = icalcomponent_get_parent(item))
        if (icaltimezone *zone = icalcomponent_get_timezone(calendar, tzid)) return zone;
    if (icaltimezone *zone = icaltimezone_get_builtin_timezone(tzid)) return zone;
    return icaltimezone_get_builtin_timezone_from_tzid(tzid);
}

}  // namespace

wincal_StartForms wincal_ItemStartForms(icalcomponent *item, icalproperty *dtstart) {
    wincal_StartForms forms;
    icaltimetype start = icalproperty_get_dtstart(dtstart);
    forms.local = start;
    if (start.is_date || icaltime_is_null_time(start)) return forms;

    if (!icaltime_is_utc(start)) {
        icalparameter *tzid = icalproperty_get_first_parameter(dtstart, ICAL_TZID_PARAMETER);
        icaltimezone *zone = tzid ? ZoneOf(item, icalparameter_get_tzid(tzid)) : nullptr;
        if (zone == nullptr) return forms;  // floating, or a zone nobody knows
        forms.has_wall_clock = true;
        forms.wall_clock = start;
        start.zone = zone;
    }
    // A time that cannot be converted comes back with its zone still set.
    const icaltimetype local = wincal_ToLocalFloating(start);
    if (local.zone == nullptr) forms.local = local;
    return forms;
}
