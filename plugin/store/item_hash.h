// Content hash of an item: SHA-1 of its text without extension properties,
// Base64 without padding (27 characters), kept in X-BT-COMP-HASH.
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
