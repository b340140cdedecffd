// Operation table slots 4 to 6: counting the items of a kind and walking
// their identifiers.
#include <cstring>

#include "common/trace.h"
#include "kavo/kavo.h"
#include "plugin/slots/operations.h"
#include "plugin/store/identity.h"
#include "plugin/store/store.h"

// Nothing is written for a wrong store or a null count. Otherwise the count is zeroed before the
// walk, so a host whose call ends in an exception reads 0.
uint32_t winCal_GetObjectCount(uint32_t store, uint8_t mask, uint32_t *count) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_GetObjectCount");
    if (store != KAVO_STORE_CALENDAR) return KAVO_ERR_STORE_NOT_SUPPORTED;
    if (!count) return KAVO_ERR_FAILED;
    *count = 0;
    *count = wincal_CountItems(mask);
    return KAVO_OK;
}

namespace {

// Steps shared by the first and the next identifier: the item found (or
// none), its identifier into the buffer.
uint32_t ReportItemId(icalcomponent *item, char *id) {
    winCal_StoreState &state = wincal_Store();
    // The end of the walk clears the cursor, so a further request for the next identifier ends at
    // once.
    if (!item) {
        state.id_cursor = nullptr;
        return KAVO_ERR_NO_MORE_OBJECTS;
    }
    const char *uid = wincal_IndexedUid(item);
    if (!uid) uid = wincal_GetUid(item);
    // The cursor stays set here, so the host can go on to the items after this one.
    if (!uid) return KAVO_ERR_NO_OBJECT_ID;
    // A longer identifier is cut: of 600 bytes, the first 511 are kept and the last byte is the
    // terminator.
    std::strncpy(id, uid, KAVO_OBJECT_ID_SIZE - 1);
    id[KAVO_OBJECT_ID_SIZE - 1] = '\0';
    return KAVO_OK;
}

}  // namespace

uint32_t winCal_GetFirstObjectId(uint32_t store, uint8_t mask, char *id) {
    // Emptied before the checks, so any failure leaves the host an empty string.
    if (id) id[0] = '\0';
    if (store != KAVO_STORE_CALENDAR) return KAVO_ERR_STORE_NOT_SUPPORTED;
    if (!id) return KAVO_ERR_FAILED;
    winCal_StoreState &state = wincal_Store();
    state.id_cursor = wincal_Calendar();
    if (!state.id_cursor) return KAVO_ERR_NO_MORE_OBJECTS;
    return ReportItemId(wincal_FirstItemAsHeld(mask), id);
}

uint32_t winCal_GetNextObjectId(uint32_t store, uint8_t mask, char *id) {
    if (id) id[0] = '\0';
    if (store != KAVO_STORE_CALENDAR) return KAVO_ERR_STORE_NOT_SUPPORTED;
    if (!id) return KAVO_ERR_FAILED;
    winCal_StoreState &state = wincal_Store();
    // The cursor holds the calendar the enumeration began on, not an item. When another calendar
    // is in place by now, the enumeration ends instead of going on in the wrong tree.
    if (!state.id_cursor || state.id_cursor != wincal_Calendar()) {
        state.id_cursor = nullptr;
        return KAVO_ERR_NO_MORE_OBJECTS;
    }
    return ReportItemId(wincal_NextItemAsHeld(mask), id);
}
