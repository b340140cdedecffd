// vCalendar 1.0 text to host records.
#ifndef KAVO_HOST_VCAL_READER_H
#define KAVO_HOST_VCAL_READER_H

#include <string>
#include <string_view>
#include <vector>

#include "host/vcal/record.h"

namespace vcal {

struct ReadError {
    int line = 0;  // 1-based; 0 when no line is to blame
    std::string message;
    // "line N: message" (or the message alone when line is 0)
    std::string Describe() const;
};

// Reads every VEVENT and VTODO of every VCALENDAR object in text into
// records, in file order. Each property with a slot becomes one node of
// that slot: its parameters as written, PROP_QUOTED_PRINTABLE, PROP_BASE64,
// PROP_8BIT and PROP_CHARSET set to match them, one value with the text as
// it stands on the wire (still encoded; soft line breaks joined). UID goes
// into the record's id. Unknown components are passed over, as is text
// outside any VCALENDAR.
//
// What devices mean is kept:
// - An event whose DTSTART is a date without a time is marked all-day, and
//   so is one that phones mark all-day in other ways (MarkAllDay); its
//   start and end become dates.
// - When the VCALENDAR has a TZ property (and DAYLIGHT ones), the floating
//   date-times of its items' times, reminders, EXDATE and RRULE values are
//   the device's local times: they become the UTC times of those instants.
//   The dates of an all-day event stay as they are.
// - A VERSION value is read after its encoding. 1.x is vCalendar 1.0; 2.0
//   is iCalendar and refused.
//
// On malformed input (a property line without ':', an END that does not
// match, a component left open, a VERSION of 2.0, a UID of more than 511
// characters, a NUL byte) or when the allocator fails, returns false with
// the error and leaves out empty.
//
// Without notes, reading is strict: besides the above, a file is refused
// for a VERSION other than 1.x, and for blanks before a BEGIN or END
// component name or ':' after it.
//
// With notes, those are read (as vCalendar 1.0; without the blanks and the
// ':'), and unreadable property lines do not fail the read: a line without
// ':' followed by a line whose name is no vCalendar property is taken as
// one line broken in place of a blank, and the two are read as one joined
// with a blank; any other property line that cannot be read is skipped,
// and an item none of whose property lines could be read is left out. Each
// repair, skip and left-out item is appended to notes, and so are each
// all-day mark and a TZ or DAYLIGHT value that cannot be read, in file
// order; last comes one note naming every property that the records have
// no place for (a task's LOCATION, DCREATED, extensions;
// X-EPOCAGENDAENTRYTYPE is read), each once with its first line.
bool ReadVCalendar(std::string_view text, std::vector<ObjectPtr> &out, ReadError &error,
                   std::vector<ReadError> *notes = nullptr);

// The same, with everything noted, and strict or not as asked: strict
// refuses the file where the reader above with notes repairs it.
bool ReadVCalendar(std::string_view text, std::vector<ObjectPtr> &out, ReadError &error, std::vector<ReadError> &notes,
                   bool strict);

}  // namespace vcal

#endif
