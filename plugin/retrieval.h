// Item retrieval and search: the record enumeration (slots 7 and 8),
// reading one item by identifier (slot 9) and finding the item a host
// record describes (slot 13). The operations themselves are declared in
// plugin/operations.h.
#pragma once

#include <optional>

#include <libical/ical.h>

#include "kavo/kavo.h"

// True when the item's first property named `name` (letter case ignored)
// has a text value equal to text byte for byte. An item without such a
// property matches exactly the empty text.
bool wincal_PropertyTextEquals(icalcomponent *item, const char *name, const char *text);

// The text that wincal_PropertyTextEquals compares with: the value of the
// item's first property named `name` (letter case ignored), "" when the
// item has none, null when that property's value is not text (it then
// equals no text). The text belongs to the item.
const char *wincal_PropertyMatchText(icalcomponent *item, const char *name);

// A start as the search compares it: the six fields of a time after
// icaltime_compare's conversion to UTC. Two starts that the search finds
// equal always have equal keys, so items can be looked up by key and then
// tested with wincal_StartMatches.
struct wincal_StartKey {
    int year, month, day, hour, minute, second;
    bool operator==(const wincal_StartKey &) const = default;
};

// Whether an item's start (as icalproperty_get_dtstart gives it) matches
// the start a record asks for: icaltime_compare finds them equal, or the
// item's start is a date and the target is midnight of that date (an
// all-day item searched for by its own record).
bool wincal_StartMatches(icaltimetype item_start, icaltimetype target);

// The key of a target start, and of an item's first DTSTART (none when the
// item has no DTSTART). A date keys as midnight of that date.
wincal_StartKey wincal_StartKeyOf(icaltimetype start);
std::optional<wincal_StartKey> wincal_ItemStartKey(icalcomponent *item);

// Converts an event or a task into the record, with its identifier (made
// now when the item has none).
void wincal_FillRecordFromItem(icalcomponent *item, tKAVO_Object *rec);
