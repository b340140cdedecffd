// An item's UID as the file holds it (plugin/store/identity.h gives an
// item without one a new UID).
#pragma once

#include <libical/ical.h>

// The text of the item's first UID; null when it has none (or its value
// is not text). The text belongs to the item.
const char *wincal_FirstUidText(icalcomponent *item);

// True when the item's first UID equals id without regard to letter case.
// An item without UID, or a null id, never matches.
bool wincal_UidEquals(icalcomponent *item, const char *id);
