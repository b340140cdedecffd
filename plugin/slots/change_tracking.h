// Change tracking wired to the open store: the view of the calendar's items
// that detection works on, and the change record of the item writes.
#pragma once

#include <cstdint>

#include "kavo/kavo.h"

// Last step of add, modify and delete: without an anchor KAVO_OK; with the
// change log closed KAVO_ERR_CL_NOT_OPEN (the anchor zeroed when
// zero_when_closed); otherwise one entry after the log's last one, the
// anchor moved onto it, and KAVO_OK; KAVO_ERR_FAILED when the line cannot
// be written, with the anchor on the log's last entry and, for a
// deletion, the item kept in the next object log so that the next
// detection reports it.
uint32_t wincal_RecordChange(char kind, const char *id, const char *timestamp, tKAVO_Anchor *anchor,
                             bool zero_when_closed);
