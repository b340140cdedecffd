// Item retrieval and search: the record enumeration (slots 7 and 8),
// reading one item by identifier (slot 9) and finding the item a host
// record describes (slot 13). The operations themselves are declared in
// plugin/operations.h.
#pragma once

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

// Converts an event or a task into the record, with its identifier (made
// now when the item has none).
void wincal_FillRecordFromItem(icalcomponent *item, tKAVO_Object *rec);
