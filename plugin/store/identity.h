// Item identity: the UID an item is known by, made when it has none.
#pragma once

#include <libical/ical.h>

// The text of the item's first UID. An item without one gets a new UUID as
// its UID (appended, and the tree marked changed). Null when no identifier
// could be made. The text belongs to the item.
const char *wincal_GetUid(icalcomponent *item);

// Gives the item a UID property of the text: where the file held a UID line
// that became no property (an empty UID), in that line's place, so that the
// item has one UID; else after its properties. The tree is marked changed.
// Null when the property cannot be made.
icalproperty *wincal_AddUid(icalcomponent *item, const char *text);
