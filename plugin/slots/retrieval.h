// Item retrieval and search: the record enumeration (slots 7 and 8),
// reading one item by identifier (slot 9) and finding the item a host
// record describes (slot 13). The operations themselves are declared in
// plugin/slots/operations.h.
#pragma once

#include <libical/ical.h>

#include "kavo/kavo.h"

// Converts an event or a task into the record, with its identifier (made
// now when the item has none).
void wincal_FillRecordFromItem(icalcomponent *item, tKAVO_Object *rec);
