// Properties built from record slots, shared by the record -> event and
// record -> task conversions. Each takes the slot's first node (never
// null) and adds what it builds to the component.
#pragma once

#include <optional>

#include <libical/ical.h>

#include "kavo/kavo.h"

// SUMMARY or LOCATION from the UTF-8 value of the node, every line break
// made one LF and blanks at both ends taken off (libical takes them off
// when it reads the file); keep_empty adds the property even when the text
// is empty.
void wincal_AddTextProperty(icalcomponent *comp, icalproperty_kind kind, tKAVO_PropNode *node, bool keep_empty);
// CATEGORIES from every value of every node of the chain, one property per
// category of a ';' or ',' list (separators that a backslash escapes belong
// to the category; a comma that remains still parts two categories, as
// libical reads them back); an empty CATEGORIES when the chain names none.
void wincal_AddCategoriesProperties(icalcomponent *comp, tKAVO_PropNode *node);
// One DESCRIPTION of the texts of every node of the chain, each on a line
// of its own; none when they are all empty.
void wincal_AddDescriptionProperty(icalcomponent *comp, tKAVO_PropNode *node);
// One ATTENDEE per node of the chain (empty text too), with ROLE, PARTSTAT
// and RSVP from the record's ROLE, STATUS and RSVP parameters where both
// sides have the word: ATTENDEE/ORGANIZER are REQ-PARTICIPANT/CHAIR; the
// statuses NEEDS ACTION, ACCEPTED, DECLINED, TENTATIVE, DELEGATED and
// COMPLETED; RSVP YES/NO is TRUE/FALSE.
void wincal_AddAttendeeProperties(icalcomponent *comp, tKAVO_PropNode *node);
// The other way: a node with the attendee's address appended to the slot,
// with the record parameters of its ROLE, PARTSTAT and RSVP.
void wincal_AppendAttendee(tKAVO_Object *rec, int slot, icalproperty *attendee);
// CLASS from the UTF-8 value (blanks at both ends taken off), added even
// when empty; words other than PUBLIC, PRIVATE and CONFIDENTIAL are kept as
// they stand.
void wincal_AddClassProperty(icalcomponent *comp, tKAVO_PropNode *node);
// PRIORITY from the ANSI value read as a decimal number.
void wincal_AddPriorityProperty(icalcomponent *comp, tKAVO_PropNode *node);
// RRULE from the legacy rule text. A rule without a frequency (unreadable,
// empty or minutely) adds nothing: libical would write it as
// "RRULE:ERROR: No Value", which the next open drops. Its weekdays and days
// of the month move by days_moved (the days the start moved on its way to
// local time), its UNTIL takes the form of start (the item's DTSTART as
// added; a date UNTIL then ends after that day).
void wincal_AddRecurrenceProperty(icalcomponent *comp, tKAVO_PropNode *node, const std::optional<icaltimetype> &start,
                                  int days_moved);
// One EXDATE per date of every value of every node of the chain (a value
// may list several, separated by ';' or ','), each in the form of start; a
// text that is no record date adds nothing.
void wincal_AddExceptionDates(icalcomponent *comp, tKAVO_PropNode *node, const std::optional<icaltimetype> &start);
// ATTACH from the UTF-8 value as base64 data, marked ENCODING=BASE64 and
// VALUE=BINARY so that libical reads it back as the same data; line breaks
// in it are left out. An empty value carries no data and adds nothing.
void wincal_AddAttachProperty(icalcomponent *comp, tKAVO_PropNode *node);
// A VALARM with the action, the trigger and, for a display alarm, the
// DESCRIPTION "Reminder".
void wincal_AddAlarm(icalcomponent *comp, icalproperty_action action, const icaltriggertype &trigger);
