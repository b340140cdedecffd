// Finding what other programs changed since the last synchronisation: the
// content-hash pass and the comparison with the object log. The store hands
// in a view of its items, so this folder needs nothing of the store itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/file.h"

// One event or task of the calendar, in calendar order.
struct CL_Item {
    uint8_t kind_bit = 0;                // KAVO_KINDS_EVENTS or KAVO_KINDS_TASKS
    // Recomputes the item's content hash; true when it differed from the
    // stored one (which has now been replaced).
    std::function<bool()> refresh_hash;
    // Puts back the stored hash that the last refresh_hash replaced, so a
    // change whose entry could not be written is found again. May be empty.
    std::function<void()> restore_hash;
    // The item's UID; one is made for an item without.
    std::function<std::string()> uid;
};

struct CL_CalendarView {
    std::vector<CL_Item> items;
    std::function<void()> mark_changed;  // marks the calendar as needing a write
};

// Content-hash pass: an 'M' entry, numbered on from *running, for every
// selected item whose hash changed. 0, or 1 when an entry could not be
// written: the pass stops there, with that item's old hash put back.
int wincal_GetModifiedEntries(FILE_Stream *log, uint8_t mask, const CL_CalendarView &view,
                              uint32_t *running);

// The UIDs of the selected items, in calendar order. Always 0.
int wincal_GetCurrentEntryList(std::vector<std::string> *list, uint8_t mask,
                               const CL_CalendarView &view);

// Object-log comparison: reads the object log's remaining lines (whole, of
// any length; escaped says they are in the written form of
// changelog/cl_text.h); an 'H' entry for each identifier no longer listed,
// then an 'M' entry for each listed identifier the object log did not
// hold. All stamped with stamp. 0, or 1 when an entry could not be
// written (the comparison stops there).
int CL_CompareObjectLog(FILE_Stream *log, FILE_Stream *object_log, bool escaped,
                        std::vector<std::string> current, const std::string &stamp,
                        uint32_t *running);
