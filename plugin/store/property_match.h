// The text of an item's property as a search compares it.
#pragma once

#include <libical/ical.h>

// True when the item's first property named `name` (letter case ignored)
// has a text value equal to text byte for byte. An item without such a
// property matches exactly the empty text.
bool wincal_PropertyTextEquals(icalcomponent *item, const char *name, const char *text);

// The text that wincal_PropertyTextEquals compares with: the value of the
// item's first property named `name` (letter case ignored), "" when the
// item has none, null when that property's value is not text (it then
// equals no text). The text belongs to the item.
const char *wincal_PropertyMatchText(icalcomponent *item, const char *name);
