// Host records to vCalendar 1.0 text.
#ifndef KAVO_HOST_VCAL_WRITER_H
#define KAVO_HOST_VCAL_WRITER_H

#include <string>
#include <string_view>
#include <vector>

#include "kavo/kavo.h"

namespace vcal {

// One BEGIN:VEVENT / BEGIN:VTODO ... END block, CR LF line ends: UID from
// the record's id (when set), then every node of every slot in slot order,
// "NAME;param;param:value;value" with the node's parameters and values as
// they stand. A quoted-printable value is cut into lines of at most 76
// characters with soft line breaks. A value that is not quoted-printable but
// holds a line break is written quoted-printable (with the ENCODING
// parameter), so that it cannot end the line early. An all-day event
// (all_day not 0) whose DTSTART or DTEND holds a time is written with dates,
// so that it reads back as all-day: the start's day, and for an end the day
// after it unless it is midnight. A record whose item
// kind is neither event nor task gives an empty text.
std::string WriteItem(const tKAVO_Object &rec);

// Quoted-printable form of a raw value: only the bytes that cannot stand on
// a line (controls, '=' and bytes above 0x7E) are encoded; blanks and tabs
// stay as they are, as phones write them.
std::string EncodeQuotedPrintable(std::string_view raw);

// A whole VCALENDAR object (VERSION:1.0) holding the items in order.
std::string WriteVCalendar(const std::vector<const tKAVO_Object *> &records);

}  // namespace vcal

#endif
