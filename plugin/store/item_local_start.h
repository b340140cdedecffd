// An item's start in the forms a host record can give it: as local time of
// the machine's zone (the moment the start stands for), and as the
// wall-clock digits that the item's own record carries (a TZID start keeps
// its digits and loses its zone on the way to the host).
#pragma once

#include <libical/ical.h>

struct wincal_StartForms {
    icaltimetype local;  // the start as floating local time
    // Set only for a start with a TZID whose zone is known: its digits,
    // floating, as its own record carries them.
    bool has_wall_clock = false;
    icaltimetype wall_clock{};
};

// The forms of an item's DTSTART (the property given). local: a UTC start
// converted to the machine's zone; a start with a TZID converted through
// that zone (the calendar's VTIMEZONE of that name, else the library's
// built-in zone of that name) and then to the machine's zone. A floating
// start, a date, a start whose TZID names no known zone, and one that
// cannot be converted are taken as they stand.
wincal_StartForms wincal_ItemStartForms(icalcomponent *item, icalproperty *dtstart);
