// The kind of an item, as a kind mask of the operations selects it.
#pragma once

#include <cstdint>

#include <libical/ical.h>

// True when the child is a VEVENT and the mask has KAVO_KINDS_EVENTS, or a
// VTODO and the mask has KAVO_KINDS_TASKS.
bool wincal_ItemSelected(icalcomponent *child, uint8_t mask);
