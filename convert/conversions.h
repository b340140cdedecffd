// Conversions of one calendar item between a libical component and a host
// record. None reports a result: whatever converts is written, whatever
// does not is left out, and nothing is rolled back.
#pragma once

#include <libical/ical.h>

#include "kavo/kavo.h"

// VEVENT -> record. uid is the item's identifier (the caller obtains it,
// making one when the item has none); null leaves the id empty. Nodes are
// appended behind whatever the slots already hold.
void wincal_FillVCalendarEvent(icalcomponent *event, tKAVO_Object *rec, const char *uid);
// VTODO -> record; all_day is left as the host supplied it.
void wincal_FillVCalendarTodo(icalcomponent *todo, tKAVO_Object *rec, const char *uid);

// Record -> the properties of a new, empty VEVENT / VTODO. The record is
// only read (its nodes note the code page used).
void wincal_FilliCalendarEvent(const tKAVO_Object *rec, icalcomponent *event);
void wincal_FilliCalendarTodo(const tKAVO_Object *rec, icalcomponent *todo);
