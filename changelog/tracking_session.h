// Opening and closing change tracking for one synchronisation: detection
// at open, purge and a fresh object log at close.
#pragma once

#include <cstdint>
#include <functional>

#include "changelog/change_detection.h"

// Saves the tracking directory, (re)opens the change log for appending and
// runs the detection over the view. A last line of the log without line
// end is cut off first. KAVO_OK; KAVO_ERR_CL_OPEN_FAILED when the directory
// is over-long or the log cannot be opened or cut; KAVO_ERR_FAILED when an
// entry of the detection cannot be written (the object log then stays as
// it is until a detection completes), or when another process of ours held
// the folder's lock (platform/file_lock.h) for the whole bounded wait. No
// log is open after a failure. The caller has checked that the calendar is
// open.
uint32_t CL_OpenTracking(uint32_t store, uint8_t mask, const char16_t *dir, CL_CalendarView &view);

// What closing needs of the store.
struct CL_CloseHooks {
    bool calendar_open = false;
    std::function<bool()> commit;     // writes the calendar file; false on failure
    CL_CalendarView *view = nullptr;  // the items as this session sees them, while open
};

// Closes and purges the change log, lists the session's items, commits the
// calendar and replaces the object log with that list. KAVO_OK; KAVO_ERR_STORE_NOT_OPEN when the calendar is not open
// (after the purge); KAVO_ERR_FAILED when the commit or the object log fails
// (the old object log then stays), or when the folder's lock, held from
// the purge to the new object log, cannot be had (nothing is then purged or
// committed). The object log also lists the items
// deleted while their entry could not be written.
uint32_t CL_CloseTracking(uint32_t store, const CL_CloseHooks &hooks);
