// What an item was read from: the file text of an item that still stands in
// the tree exactly as the open (or the last commit) read it, as records of
// its lines and nesting. Two items with the same records were parsed from
// the same lines in the same nesting, so their trees, and every text made
// from them, are the same.
#pragma once

#include <string>
#include <string_view>

#include <libical/ical.h>

#include "plugin/text/line_memory.h"

// The records of the item's text (replacing what *records held), leaving out its own X-BT-COMP-HASH lines
// (a content hash covers no extension property, and a new one is stamped
// after each change), and the value of its first X-BT-COMP-HASH (empty
// when it has none), found on the same walk. False when the item, or
// anything inside it, has changed since it was read, when the line memory
// knows nothing of it.
// source is the text the line memory's places point into.
bool wincal_ItemSourceText(icalcomponent *item, const FileLines &lines, std::string_view source,
                           std::string *records, std::string *stored);
