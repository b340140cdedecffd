// Facts of one item that the index, the store and the operations all read:
// its kind and whether a kind mask selects it, its first UID text, the text
// a property offers for comparison, and its start as the search keys and
// compares it. Nothing here changes the tree or knows the store. (The
// stored hash's name is in plugin/text/stamp_line.h.)
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <libical/ical.h>

// True when the child is a VEVENT and the mask has KAVO_KINDS_EVENTS, or a
// VTODO and the mask has KAVO_KINDS_TASKS.
bool wincal_ItemSelected(icalcomponent *child, uint8_t mask);

// The text of the item's first UID; null when it has none (or its value
// is not text). The text belongs to the item.
const char *wincal_FirstUidText(icalcomponent *item);

// True when the item's first UID equals id without regard to letter case.
// An item without UID, or a null id, never matches.
bool wincal_UidEquals(icalcomponent *item, const char *id);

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
