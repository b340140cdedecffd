// Asking for a parsed item's memory ahead of a walk over it.
#pragma once

#include <cstddef>

#include <libical/ical.h>

#include "common/prefetch.h"

// libical's parser allocates an item's properties, values and inner
// components just after the item, in the order it reads them; this much
// holds the first of them, which is what a walk reads first. The walks over the tree (reading the file's
// lines, indexing, writing, hashing, freeing) each take one item after
// another.
constexpr size_t kItemMemoryAhead = 2048;

// Always inlined, as kavo::PrefetchRegion is (else the call is dropped).
[[gnu::always_inline]] inline void wincal_PrefetchItem(const icalcomponent *item) {
    if (item) kavo::PrefetchRegion(item, kItemMemoryAhead);
}
