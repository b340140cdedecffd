// The hash text of an item the open left unread (what its content hash
// covers: plugin/store/item_hash.h), built from the item's own lines
// without the parser, and where its stored-hash lines stand, so that a new
// stamp can be given to its text (FileLines::Restamp). A first
// synchronisation hashes and stamps every item of a calendar this way,
// without parsing or serialising any of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct wincal_UnreadItemLayout {
    // Its own X-BT-COMP-HASH lines (any letter case), and the first of
    // them with its line feed, counted from the item's BEGIN line.
    uint32_t stamp_lines = 0;
    uint32_t stamp_at = 0, stamp_length = 0;
    // Just past its last property line: where a property added last goes.
    uint32_t properties_end = 0;
};

// item_text is an unread item's text (plugin/text/calendar_scan.h: its
// BEGIN line to its END line, boundaries in the writer's form, only alarms
// inside it). Builds its hash text in *out when every line the text covers
// is one whose serialisation libical's writer is known to give
// (plugin/text/line_serialised.h), and gives the layout; false when a line
// is not, and the item must be read to be hashed.
bool wincal_UnreadItemHashText(std::string_view item_text, std::string *out, wincal_UnreadItemLayout *layout);
