// Recurrence mapping between host records (legacy rule text in the
// recurrence field) and iCalendar recurrences.
#pragma once

#include <string>

#include <libical/ical.h>

#include "kavo/kavo.h"

// Reads the legacy text of node's first value (cut to 511 characters) and
// sets out to the iCalendar RRULE text. Returns 1 when the text parsed
// (out stays as it was for an empty or minutely rule, which has no
// iCalendar form), 0 when it did not (out untouched; an error trace line is
// written). Only parts that iCalendar accepts are written.
int wincal_FilliCalendarRRule(std::string &out, tKAVO_PropNode *node);

// Writes recur (with the item's start for the day and month) as legacy
// text into one new node appended to the chain at slot. Without COUNT, an
// UNTIL of any frequency becomes the legacy end date ("YYYYMMDDTHHMMSS",
// with 'Z' when UTC; a date at T235959, the end of that day). A recurrence without a legacy
// form, or one whose text would exceed 511 characters, adds nothing and
// writes an error trace line.
void wincal_FillVCalendarRRule(const icaltimetype &start, const icalrecurrencetype &recur, tKAVO_PropNode **slot);
