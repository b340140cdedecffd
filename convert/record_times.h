// Date and time texts of host records on the libical side.
#pragma once

#include <optional>
#include <string>

#include <libical/ical.h>

// The record text of a time: "%04d%02d%02d" for a date, a trailing Z for a
// UTC date-time, no zone otherwise (a TZID time keeps its wall-clock
// digits).
std::string wincal_RecordTimeText(const icaltimetype &time);

// A date or date-time property of item as the record carries it: UTC and
// floating times and dates as they stand, a time with the TZID of a known
// zone (the calendar's VTIMEZONE, else libical's built-in zone of that
// name) as floating local time of the machine's zone, so that the host
// sees the moment the item means. A TZID that names no known zone keeps
// its wall-clock digits.
icaltimetype wincal_RecordTime(icalproperty *property, icalcomponent *item);

// The recurrence of item (whose DTSTART property is given) as seen from
// record_start, that DTSTART as the record carries it: when the start moved
// to another day on its way to local time, the rule's weekdays and days of
// the month move with it, and a floating UNTIL of a start with a zone (the
// zone's wall-clock time, as some writers give it) becomes local time too.
void wincal_RecurrenceForRecord(icalrecurrencetype &recur, icalproperty *dtstart, icalcomponent *item,
                                const icaltimetype &record_start);

// True when text is one of the record's three forms: 8 digits (a date),
// 8 digits, T and 6 digits (a floating date-time), and that with a final Z
// (UTC). libical reads more than these (2008-03-15T09:30:00 among them),
// so the form is checked here before libical is asked.
bool wincal_IsRecordTimeForm(const char *text);

// The time of a text in one of the three forms; empty for any other text
// or a time libical cannot read, so that no property ever carries the
// null time (libical writes it as 00000000T000000, which no later open
// reads again). Years after 3000 are read as well (the no-date value of
// 4501 among them): wincal_NewTimeProperty writes them.
std::optional<icaltimetype> wincal_TimeFromRecordText(const char *text);

// A time whose fields make a real date and time (any year 1 to 9999),
// null time excluded.
bool wincal_IsWritableTime(const icaltimetype &time);

// A property of the kind (DTSTART, DTEND, DUE, COMPLETED, EXDATE) with
// the time as its value, written as libical reads it back. libical's own
// constructors keep no time after the year 3000 (such a value is written
// as 00000000T000000, which no open reads), so those are made from their
// text, which libical reads and writes faithfully. Null for a time that is
// not writable.
icalproperty *wincal_NewTimeProperty(icalproperty_kind kind, const icaltimetype &time);

// A TRIGGER property, an absolute trigger time after 3000 made the same way.
icalproperty *wincal_NewTriggerProperty(const icaltriggertype &trigger);
