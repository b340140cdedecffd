// Item identity: UIDs, their comparison and the item filter.
#pragma once

#include <cstdint>
#include <string>

#include <libical/ical.h>

// The text of the item's first UID. An item without one gets a new UUID as
// its UID (appended, and the tree marked changed). Null when no identifier
// could be made. The text belongs to the item.
const char *wincal_GetUid(icalcomponent *item);

// True when the item's first UID equals id without regard to letter case.
// An item without UID, or a null id, never matches.
bool wincal_UidEquals(icalcomponent *item, const char *id);

// True when the child is a VEVENT and the mask has KAVO_KINDS_EVENTS, or a
// VTODO and the mask has KAVO_KINDS_TASKS.
bool wincal_ItemSelected(icalcomponent *child, uint8_t mask);
