// Finding what other programs changed since the last synchronisation: the
// content-hash pass and the comparison with the object log. The store hands
// in a view of its items, so this folder needs nothing of the store itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/file.h"

// The calendar's events and tasks in calendar order, as the store shows
// them to detection. Items are known by their position.
class CL_CalendarView {
public:
    virtual ~CL_CalendarView() = default;

    virtual size_t ItemCount() const = 0;
    // KAVO_KINDS_EVENTS or KAVO_KINDS_TASKS.
    virtual uint8_t KindBit(size_t item) const = 0;
    // Recomputes the item's content hash; true when it differed from the
    // stored one, which has now been replaced and is in *previous.
    virtual bool RefreshHash(size_t item, std::string *previous) = 0;
    // Puts back a stored hash that RefreshHash replaced, so a change whose
    // entry could not be written is found again.
    virtual void RestoreHash(size_t item, const std::string &previous) = 0;
    // The item's UID; one is made for an item without. The text stays valid
    // while the item is in the calendar and its UID unchanged.
    virtual std::string_view Uid(size_t item) = 0;
    // Marks the calendar as needing a write.
    virtual void MarkChanged() = 0;
};

// Content-hash pass: an 'M' entry, numbered on from *running, for every
// selected item whose hash changed. The entries go to the log a batch at a
// time (CL_EntryBatch), each batch stamped when its first entry was found.
// 0, or 1 when a batch could not be written: the pass stops there, with the
// old hash put back on every item of that batch.
int wincal_GetModifiedEntries(FILE_Stream *log, uint8_t mask, CL_CalendarView &view, uint32_t *running);

// The UIDs of the selected items, in calendar order, as the view gives
// them. Always 0.
int wincal_GetCurrentEntryList(std::vector<std::string_view> *list, uint8_t mask, CL_CalendarView &view);

// Object-log comparison: reads the object log's remaining lines (whole, of
// any length; escaped says they are in the written form of
// changelog/cl_text.h); an 'H' entry for each identifier no longer listed,
// then an 'M' entry for each listed identifier the object log did not
// hold. All stamped with stamp and written a batch at a time. 0, or 1 when
// a batch could not be written (the comparison stops there; the entries of
// the earlier batches stay in the log).
int CL_CompareObjectLog(FILE_Stream *log, FILE_Stream *object_log, bool escaped,
                        const std::vector<std::string_view> &current, const std::string &stamp, uint32_t *running);
