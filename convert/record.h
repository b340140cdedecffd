// The host object record as this plug-in fills and reads it: the field
// slots of events and tasks, the item kind, and the small helpers every
// conversion shares for writing the header and reading a slot.
#pragma once

#include <libical/ical.h>

#include "kavo/kavo.h"

// Field slots of an event record (1-based, as the host numbers them).
enum EventSlot : int {
    EVENT_CATEGORIES = 1,
    EVENT_DESCRIPTION = 3,
    EVENT_DTEND = 5,
    EVENT_PRIORITY = 6,
    EVENT_DTSTART = 7,
    EVENT_STATUS = 8,
    EVENT_SUMMARY = 9,
    EVENT_CLASS = 10,
    EVENT_LOCATION = 11,
    EVENT_AALARM = 12,
    EVENT_DALARM = 13,
    EVENT_RRULE = 14,
    EVENT_EXDATE = 15,
    EVENT_ATTENDEE = 16,
    EVENT_ATTACH = 17,
};

// Field slots of a task record: from the reminders on, one lower than an
// event's, since a task has no LOCATION.
enum TaskSlot : int {
    TASK_CATEGORIES = 1,
    TASK_COMPLETED = 2,
    TASK_DESCRIPTION = 3,
    TASK_DUE = 4,
    TASK_DTEND = 5,
    TASK_PRIORITY = 6,
    TASK_DTSTART = 7,
    TASK_STATUS = 8,
    TASK_SUMMARY = 9,
    TASK_CLASS = 10,
    TASK_AALARM = 11,
    TASK_DALARM = 12,
    TASK_RRULE = 13,
    TASK_EXDATE = 14,
    TASK_ATTENDEE = 15,
    TASK_ATTACH = 16,
};

// item_kind 1 gives VEVENT, 2 gives VTODO, anything else ICAL_NO_COMPONENT.
icalcomponent_kind wincal_ItemKindOfRecord(const tKAVO_Object *rec);

// The chain head of a 1-based field slot.
inline tKAVO_PropNode **wincal_Slot(tKAVO_Object *rec, int slot) { return &rec->fields[slot - 1]; }
inline tKAVO_PropNode *wincal_SlotNode(const tKAVO_Object *rec, int slot) { return rec->fields[slot - 1]; }
// The last node of a slot's chain; null for an empty slot.
tKAVO_PropNode *wincal_LastNode(const tKAVO_Object *rec, int slot);

// Writes object_type 2, version "1.0", the item kind and the identifier
// (cut to 511 characters; empty when uid is null).
void wincal_WriteRecordHeader(tKAVO_Object *rec, uint8_t item_kind, const char *uid);

// The text of the first value entry of a node, undecoded; null when the
// node or its value is missing.
const char *wincal_RawFirstValue(const tKAVO_PropNode *node);

// Appends a node to the slot and stores text in it: free text through the
// UTF-8 setter (quoted-printable allowed), dates, numbers and words through
// the ANSI setter. A null text leaves the node without a value; a node that
// cannot be allocated is left out.
void wincal_AppendText(tKAVO_Object *rec, int slot, const char *utf8);
void wincal_AppendWord(tKAVO_Object *rec, int slot, const char *ansi);
// Appends a decimal number as a word.
void wincal_AppendNumber(tKAVO_Object *rec, int slot, int number);
