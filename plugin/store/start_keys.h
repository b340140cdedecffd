// An item's start as the search keys and compares it. Nothing here changes
// the tree or knows the store.
#pragma once

#include <cstdint>
#include <vector>

#include <libical/ical.h>

// A start as the search compares it: the six fields of a time after
// icaltime_compare's conversion to UTC. Two starts that the search finds
// equal always have equal keys, so items can be looked up by key and then
// tested with wincal_StartMatches.
struct wincal_StartKey {
    int year, month, day, hour, minute, second;
    bool operator==(const wincal_StartKey &) const = default;
};

// Whether a start matches the start a record asks for: icaltime_compare
// finds them equal, or the start is a date and the target is midnight of
// that date (an all-day item searched for by its own record).
bool wincal_StartMatches(icaltimetype item_start, icaltimetype target);

// Whether an item's DTSTART (the property given) matches the target in
// one of its forms (wincal_ItemStartForms): as local time, or as the
// wall-clock digits of a TZID start, which its own record carries.
bool wincal_ItemStartMatches(icalcomponent *item, icalproperty *dtstart, icaltimetype target);

// The key of a target start. A date keys as midnight of that date.
wincal_StartKey wincal_StartKeyOf(icaltimetype start);

// The keys of an item's first DTSTART, one per form that
// wincal_ItemStartMatches tries (none when the item has no DTSTART).
std::vector<wincal_StartKey> wincal_ItemStartKeys(icalcomponent *item);
