// A digest of what an item holds, to tell whether two copies of an item
// (one read at open, one read from the file later) say the same thing.
// The UIDs and the stored content hash are left out: they are the plug-in's
// bookkeeping (an item given a UID or a hash is still the item read), and
// items are found by UID before they are compared.
//
// It is not the content hash (plugin/store/item_hash.h): that one is stored
// in calendars and covers only the item's standard properties, UID
// included. This digest must also see a change that another program makes
// to an extension property or to a line kept as text between two reads,
// so it covers the item's whole serialised text, and it is never stored.
#pragma once

#include <libical/ical.h>

#include "platform/crypto.h"
#include "plugin/text/line_memory.h"

// SHA-1 of the item's serialised text (its properties as libical writes
// them, the lines of its file kept as text, its nested components; lines
// is the line memory of its tree), without the lines of UID and
// X-BT-COMP-HASH properties. False when it cannot be computed.
bool wincal_ItemContentDigest(icalcomponent *item, const FileLines &lines, kavo::platform::Sha1Digest *out);
