// Recurrence mapping between host records (legacy rule text in the
// recurrence field) and iCalendar recurrences.
#pragma once

#include <string>

#include <libical/ical.h>

#include "kavo/kavo.h"

// Reads the legacy text of node's first value (cut to 511 characters) and
// sets out to the iCalendar RRULE text. Returns 1 when the text parsed
// (out may stay as it was for rules without an iCalendar form), 0 when it
// did not (out untouched; an error trace line is written).
int wincal_FilliCalendarRRule(std::string &out, tKAVO_PropNode *node);

// Writes recur (with the item's start for the day and month) as legacy
// text into one new node appended to the chain at slot. A recurrence
// without a legacy form adds nothing and writes an error trace line.
void wincal_FillVCalendarRRule(const icaltimetype &start, const icalrecurrencetype &recur,
                               tKAVO_PropNode **slot);
