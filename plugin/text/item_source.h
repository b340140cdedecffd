// Whether an item still stands in the tree exactly as the open (or the last
// commit) read it from the file's text: then everything made from the
// item's tree is what its text makes, and its text stands for it.
#pragma once

#include <string>

#include <libical/ical.h>

#include "plugin/text/line_memory.h"

// The item's entry in the line memory when the item, and everything inside
// it, stands as read: the same properties paired with its lines, in their
// order, and the same components inside it. Null when it has changed since
// it was read, or the line memory knows nothing of it. With stored given,
// it gets the value of the item's first X-BT-COMP-HASH (empty when it has
// none), found on the same walk.
const FileLines::Component *wincal_ItemAsRead(icalcomponent *item, const FileLines &lines, std::string *stored);
