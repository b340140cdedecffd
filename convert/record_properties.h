// Properties built from record slots, shared by the record -> event and
// record -> task conversions. Each takes the slot's first node (never
// null) and adds what it builds to the component.
#pragma once

#include <libical/ical.h>

#include "kavo/kavo.h"

// Free-text properties (CATEGORIES, DESCRIPTION, SUMMARY, LOCATION,
// ATTENDEE) from the UTF-8 value, blanks at both ends taken off (libical
// takes them off when it reads the file); keep_empty adds the property even
// when the text is empty.
void wincal_AddTextProperty(icalcomponent *comp, icalproperty_kind kind, tKAVO_PropNode *node, bool keep_empty);
// CLASS from the UTF-8 value (blanks at both ends taken off), added even
// when empty; words other than PUBLIC, PRIVATE and CONFIDENTIAL are kept as
// they stand.
void wincal_AddClassProperty(icalcomponent *comp, tKAVO_PropNode *node);
// PRIORITY from the ANSI value read as a decimal number.
void wincal_AddPriorityProperty(icalcomponent *comp, tKAVO_PropNode *node);
// RRULE from the legacy rule text. A rule without a frequency (unreadable,
// empty or minutely) adds nothing: libical would write it as
// "RRULE:ERROR: No Value", which the next open drops.
void wincal_AddRecurrenceProperty(icalcomponent *comp, tKAVO_PropNode *node);
// ATTACH from the UTF-8 value as base64 data, marked ENCODING=BASE64 and
// VALUE=BINARY so that libical reads it back as the same data; line breaks
// in it are left out. An empty value carries no data and adds nothing.
void wincal_AddAttachProperty(icalcomponent *comp, tKAVO_PropNode *node);
// A VALARM with ACTION:DISPLAY, DESCRIPTION "Reminder" and the trigger.
void wincal_AddDisplayAlarm(icalcomponent *comp, const icaltriggertype &trigger);
