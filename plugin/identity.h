// Item identity: the UID an item is known by, made when it has none.
#pragma once

#include <libical/ical.h>

// The text of the item's first UID. An item without one gets a new UUID as
// its UID (appended, and the tree marked changed). Null when no identifier
// could be made. The text belongs to the item.
const char *wincal_GetUid(icalcomponent *item);
