// Adding, modifying and deleting items (slots 12, 11, 10). Each changes the
// calendar in memory, stamps the content hash and, when the host passes an
// anchor, records the change in the change log. The file is written at the
// next commit.
#pragma once

#include <libical/ical.h>

#include "kavo/kavo.h"

// A new, empty item of the record's kind filled from the record; null for
// a record that is neither an event nor a task. The caller owns it.
icalcomponent *wincal_NewItemFromRecord(const tKAVO_Object *rec);
