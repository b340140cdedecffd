// Date and time texts of host records on the libical side.
#pragma once

#include <optional>
#include <string>

#include <libical/ical.h>

// The record text of a time: "%04d%02d%02d" for a date, a trailing Z for a
// UTC date-time, no zone otherwise (a TZID time keeps its wall-clock
// digits).
std::string wincal_RecordTimeText(const icaltimetype &time);

// True when text is one of the record's three forms: 8 digits (a date),
// 8 digits, T and 6 digits (a floating date-time), and that with a final Z
// (UTC). libical reads more than these (2008-03-15T09:30:00 among them),
// so the form is checked here before libical is asked.
bool wincal_IsRecordTimeForm(const char *text);

// The time of a text in one of the three forms; empty for any other text
// or a time libical cannot read, so that no property ever carries the
// null time (libical writes it as 00000000T000000, which no later open
// reads again).
std::optional<icaltimetype> wincal_TimeFromRecordText(const char *text);
