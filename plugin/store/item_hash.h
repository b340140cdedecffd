// Content hash of an item: SHA-1 of its hash text, Base64 without padding
// (27 characters), kept in X-BT-COMP-HASH.
//
// The hash text is the item's own properties as libical holds them, one by
// one, without its extension (X-) properties and without the lines of its
// file kept as text, then its nested components whole. It is written into
// calendars, so its text is fixed for good: the UID is covered, what other
// programs add as extension properties is not.
//
// It is not the item's content digest (plugin/text/item_digest.h), which
// covers everything the item says, extension properties and kept lines
// included, and leaves out only UID and X-BT-COMP-HASH lines at any depth.
// The two cover different texts, not one text with different exclusions:
// one walk for both would have to place kept lines in one and drop them in
// the other, and drop by property kind at the top but by line at every
// depth.
#pragma once

#include <string>

#include <libical/ical.h>

// The text the hash covers, LF line ends. False when it cannot be built.
bool wincal_ItemHashText(icalcomponent *item, std::string *out);

// The item's hash value, or empty when none could be computed.
void wincal_ComputeHash(icalcomponent *item, std::string *out);

// Value of the item's first X-BT-COMP-HASH (any letter case), or empty.
void wincal_GetStoredHash(icalcomponent *item, std::string *out);

// Replaces every X-BT-COMP-HASH of the item by one upper-case property with
// hash as value, appended last; marks the tree changed.
void wincal_SetStoredHash(icalcomponent *item, const std::string &hash);

// Computes the hash and stores it unless it is empty.
void wincal_StampHash(icalcomponent *item);

// Returns the current and the stored hash; stores the current one when the
// two differ (exact comparison).
void wincal_RefreshHash(icalcomponent *item, std::string *current, std::string *stored);
