// Reading an item that the open left unread (plugin/text/calendar_scan.h):
// its text, alone, through the same parser feed and the same reading of its
// lines as a whole file, into the component that stood in for it.
#pragma once

#include <string_view>

#include <libical/ical.h>

#include "plugin/text/line_memory.h"

// When the line memory knows item as unread: parses its text (taken from
// text, the file text the memory's places point into), moves every
// property and child the parser made into item, and gives the line memory
// the item's lines (FileLines::TakeReadItem). True when the item is read
// (also when it was read before); false when its text could not be read
// as the open found it, and the item then stays unread. A new stamp given
// to its text (FileLines::Restamp) is put into the tree.
// scratch is the line memory the item's own lines are read into first,
// kept by the caller from one item to the next (its room is reused).
bool wincal_ReadUnreadItem(icalcomponent *item, std::string_view text, FileLines *lines, FileLines *scratch);
