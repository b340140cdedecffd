// The store-identifier check of the item and change-log operations: only
// the calendar store is served.
#pragma once

#include <cstdint>

#include "kavo/kavo.h"

inline bool wincal_IsCalendarStore(uint32_t store) { return store == KAVO_STORE_CALENDAR; }
