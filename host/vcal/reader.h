// vCalendar 1.0 text to host records.
#ifndef KAVO_HOST_VCAL_READER_H
#define KAVO_HOST_VCAL_READER_H

#include <string>
#include <string_view>
#include <vector>

#include "host/vcal/record.h"

namespace vcal {

struct ReadError {
    int line = 0;          // 1-based; 0 when no line is to blame
    std::string message;
    // "line N: message" (or the message alone when line is 0)
    std::string Describe() const;
};

// Reads every VEVENT and VTODO of every VCALENDAR object in text into
// records, in file order. Each property with a slot becomes one node of
// that slot: its parameters as written, PROP_QUOTED_PRINTABLE, PROP_BASE64,
// PROP_8BIT and PROP_CHARSET set to match them, one value with the text as
// it stands on the wire (still encoded; soft line breaks joined). UID goes
// into the record's id. An event whose DTSTART is a date without a time is
// marked all-day. Unknown properties and components are passed over,
// as is text outside any VCALENDAR.
//
// On malformed input (a property line without ':', an END that does not
// match, a component left open, a VERSION other than 1.x, a UID of more than
// 511 characters, a NUL byte) or when the allocator fails, returns false
// with the error and leaves out empty.
//
// With notes, unreadable property lines do not fail the read: a line
// without ':' followed by a line whose name is no vCalendar property is
// taken as one line broken in place of a blank, and the two are read as one
// joined with a blank; any other property line that cannot be read is
// skipped, and an item none of whose property lines could be read is left
// out. Each repair, skip and left-out item is appended to notes.
bool ReadVCalendar(std::string_view text, std::vector<ObjectPtr> &out, ReadError &error,
                   std::vector<ReadError> *notes = nullptr);

}  // namespace vcal

#endif
