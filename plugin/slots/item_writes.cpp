/*
 * Carries a host record or identifier through to a change of the calendar in memory and an entry
 * in the change log. The public operations check the store and the arguments, then call a worker
 * inside a try block. Add and modify build a detached item, give it its identifier, DTSTAMP and
 * content hash while it is still owned here, and only then append it; delete finds the item and
 * removes it. The change record comes last in each, so its result code does not undo the change to
 * the calendar.
 */
#include "plugin/slots/item_writes.h"

#include <cstring>
#include <memory>
#include <string>

#include "changelog/cl_time.h"
#include "common/trace.h"
#include "convert/conversions.h"
#include "convert/record.h"
#include "platform/clock.h"
#include "plugin/slots/change_tracking.h"
#include "plugin/slots/operations.h"
#include "plugin/slots/store_check.h"
#include "plugin/store/identity.h"
#include "plugin/store/item_hash.h"
#include "plugin/store/store.h"
#include "plugin/text/tree_free.h"

namespace {

// Anything but an event maps to the task mask, so the caller must have ruled out other kinds
// first, as ModifyObject does.
uint8_t MaskOfKind(icalcomponent_kind kind) {
    return kind == ICAL_VEVENT_COMPONENT ? KAVO_KINDS_EVENTS : KAVO_KINDS_TASKS;
}

// Copies an identifier into a host buffer of 512 bytes.
void CopyIdentifier(char *out, const char *id) {
    // At most 511 bytes are taken, which leaves room for the terminator: an identifier of 600
    // bytes ends at out[511].
    size_t length = strnlen(id, KAVO_OBJECT_ID_SIZE - 1);
    std::memcpy(out, id, length);
    out[length] = '\0';
}

// A change whose entry could not be written stands in the calendar; its
// stored hash is emptied, so the next detection reports it.
uint32_t ForgetHashUnlessLogged(icalcomponent *item, uint32_t recorded) {
    // Only a failed write counts. With the log closed the code is KAVO_ERR_CL_NOT_OPEN, and the
    // stored hash stays as it was stamped.
    if (recorded == KAVO_ERR_FAILED) wincal_SetStoredHash(item, std::string());
    return recorded;
}

// Until the release below, the item belongs to this function, and each early return frees it. The
// anchor may be null, and so may id when the host does not want the identifier.
uint32_t AddObject(tKAVO_Object *rec, char *id, tKAVO_Anchor *anchor) {
    wincal_OwnedComponent item(wincal_NewItemFromRecord(rec));
    if (!item) return KAVO_ERR_BAD_OBJECT;

    // Kept as a copy, because the identifier is needed again after the item has passed to the
    // calendar.
    const char *made_uid = wincal_GetUid(item.get());
    if (made_uid == nullptr) return KAVO_ERR_FAILED;
    const std::string uid = made_uid;

    // The zero says that this is not a date alone, and the UTC zone gives the text its final Z:
    // second 0 becomes 19700101T000000Z. The same stamp serves as the time of the log entry, so
    // the two agree.
    icaltimetype stamp = icaltime_from_timet_with_zone(static_cast<time_t>(kavo::platform::Clock_UnixSeconds()), 0,
                                                       icaltimezone_get_utc_timezone());
    icalcomponent_add_property(item.get(), icalproperty_new_dtstamp(stamp));
    // Stamped once the last property is in place, so the hash is made from the finished item.
    wincal_StampHash(item.get());

    // On failure the item was not taken over and is freed here.
    if (!wincal_AppendItem(item.get())) return KAVO_ERR_STORE_NOT_OPEN;
    icalcomponent *added = item.release();  // the calendar owns it now

    if (id != nullptr) CopyIdentifier(id, uid.c_str());
    return ForgetHashUnlessLogged(added,
                                  wincal_RecordChange('M', uid.c_str(), icaltime_as_ical_string(stamp), anchor, true));
}

// Replaces the whole item rather than editing it: nothing is carried over from the old one, so the
// new item holds what the record supplies plus the identifier, DTSTAMP and hash set here. The
// search is limited to the record's kind, so an event record does not replace a task with the same
// identifier.
uint32_t ModifyObject(const char *id, tKAVO_Object *rec, tKAVO_Anchor *anchor) {
    const icalcomponent_kind kind = wincal_ItemKindOfRecord(rec);
    if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT) return KAVO_ERR_OBJECT_NOT_FOUND;
    icalcomponent *old_item = wincal_FindItemByUid(id, MaskOfKind(kind));
    if (old_item == nullptr) return KAVO_ERR_OBJECT_NOT_FOUND;

    // Built before the old item is touched, so a record that cannot be turned into an item leaves
    // the calendar as it was.
    wincal_OwnedComponent item(wincal_NewItemFromRecord(rec));
    if (!item) return KAVO_ERR_FAILED;
    icalcomponent_add_property(item.get(), icalproperty_new_uid(id));  // exactly as the host wrote it
    // A modified item is a new version: its DTSTAMP is now, as an added one's.
    icaltimetype stamp = icaltime_from_timet_with_zone(static_cast<time_t>(kavo::platform::Clock_UnixSeconds()), 0,
                                                       icaltimezone_get_utc_timezone());
    icalcomponent_add_property(item.get(), icalproperty_new_dtstamp(stamp));
    wincal_StampHash(item.get());

    // The old item goes first, so the calendar does not hold two items with one identifier. It is
    // freed here, and old_item must not be used afterwards.
    wincal_RemoveItem(old_item);
    if (!wincal_AppendItem(item.get())) return KAVO_ERR_FAILED;
    icalcomponent *changed = item.release();

    return ForgetHashUnlessLogged(changed, wincal_RecordChange('M', id, CL_UtcStampNow().c_str(), anchor, true));
}

// Searches events and tasks alike, as there is no record to tell the kind. The removed item is
// freed, so there is no stored hash to empty and the result of the change record is returned as it
// is. With the log closed the anchor keeps its value, unlike in add and modify.
uint32_t DeleteObject(const char *id, tKAVO_Anchor *anchor) {
    icalcomponent *item = wincal_FindItemByUid(id);
    if (item == nullptr) return KAVO_ERR_OBJECT_NOT_FOUND;
    wincal_RemoveItem(item);
    return wincal_RecordChange('H', id, CL_UtcStampNow().c_str(), anchor, false);
}

}  // namespace

icalcomponent *wincal_NewItemFromRecord(const tKAVO_Object *rec) {
    const icalcomponent_kind kind = wincal_ItemKindOfRecord(rec);
    if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT) return nullptr;
    // Held by an owner while it is filled, so an exception from the conversion does not leak it.
    wincal_OwnedComponent item(icalcomponent_new(kind));
    if (!item) return nullptr;
    if (kind == ICAL_VEVENT_COMPONENT)
        wincal_FilliCalendarEvent(rec, item.get());
    else
        wincal_FilliCalendarTodo(rec, item.get());
    return item.release();
}

uint32_t winCal_AddObject(uint32_t store, tKAVO_Object *rec, char *id, tKAVO_Anchor *anchor) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_AddObject");
    if (!wincal_IsCalendarStore(store)) return KAVO_ERR_STORE_NOT_SUPPORTED;
    if (!wincal_StoreIsOpen()) return KAVO_ERR_STORE_NOT_OPEN;
    if (rec == nullptr) return KAVO_ERR_BAD_OBJECT;
    try {
        return AddObject(rec, id, anchor);
    } catch (const std::exception &) {
        // Exceptions of other types pass through to the table's slot wrapper, which answers with
        // the same code.
        return KAVO_ERR_FAILED;
    }
}

uint32_t winCal_ModifyObject(uint32_t store, const char *id, tKAVO_Object *rec, tKAVO_Anchor *anchor) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_ModifyObject");
    if (!wincal_IsCalendarStore(store)) return KAVO_ERR_STORE_NOT_SUPPORTED;
    if (!wincal_StoreIsOpen()) return KAVO_ERR_STORE_NOT_OPEN;
    if (id == nullptr || rec == nullptr) return KAVO_ERR_OBJECT_NOT_FOUND;
    try {
        return ModifyObject(id, rec, anchor);
    } catch (const std::exception &) {
        return KAVO_ERR_FAILED;
    }
}

uint32_t winCal_DeleteObject(uint32_t store, const char *id, tKAVO_Anchor *anchor) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_DeleteObject");
    if (!wincal_IsCalendarStore(store)) return KAVO_ERR_STORE_NOT_SUPPORTED;
    if (!wincal_StoreIsOpen()) return KAVO_ERR_STORE_NOT_OPEN;
    if (id == nullptr) return KAVO_ERR_OBJECT_NOT_FOUND;
    try {
        return DeleteObject(id, anchor);
    } catch (const std::exception &) {
        return KAVO_ERR_FAILED;
    }
}
