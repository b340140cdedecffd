// A look at the calendar file's text, line by line and without the parser,
// that tells whether its items can be read later, one at a time: whether
// reading each item alone, when first used, gives what parsing the whole
// file at the open would have given, with the same trace and the same
// decision to read or refuse the file. Only a plain layout is taken:
//  - no CR, no byte-order mark, no empty line;
//  - one VCALENDAR, from the first line to the last, whose children are
//    VEVENT, VTODO and VTIMEZONE only, each as BEGIN and END lines in the
//    writer's own form (upper case, nothing else on the line);
//  - inside an item only VALARMs, and every line of the item and its
//    alarms one that libical is sure to read cleanly
//    (plugin/text/line_certainty.h).
// Everything else is parsed whole at the open, as it always was. The lines
// outside the items (the calendar's own, its time zones) are parsed at the
// open in either case.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <libical/ical.h>

#include "plugin/text/line_memory.h"

struct wincal_ScannedItem {
    uint32_t begin = 0;  // the first byte of its BEGIN line
    uint32_t end = 0;    // just past the line feed of its END line
    icalcomponent_kind kind = ICAL_NO_COMPONENT;
    // Whether the writer would copy it whole as the file holds it: every
    // component in it has its property lines before its children. An item
    // that is not is read at the open.
    bool verbatim = true;
    uint32_t alarms = 0;  // the VALARMs inside it
    FileLines::UnreadItem facts;
};

// The items of the text (LF line ends), in file order, and the texts of
// their UIDs (each ended by '\0'; FileLines::UnreadItem::uid_at); nothing
// when the text is not of the plain layout above.
struct wincal_CalendarScan {
    std::vector<wincal_ScannedItem> items;
    std::string uids;
};
// (without_cr: the text is known to hold no CR, which is then not searched for.)
std::optional<wincal_CalendarScan> wincal_ScanCalendar(std::string_view text, bool without_cr = false);
