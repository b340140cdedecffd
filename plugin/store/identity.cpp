#include "plugin/store/identity.h"

#include <string>

#include "platform/uuid.h"
#include "plugin/store/store.h"

const char *wincal_GetUid(icalcomponent *item) {
    if (!item) return nullptr;
    // An item whose text could not be read is given no UID in place of the
    // one its lines hold.
    if (wincal_ItemIsUnread(wincal_ReadItem(item))) return wincal_IndexedUid(item);
    if (icalproperty *uid = icalcomponent_get_first_property(item, ICAL_UID_PROPERTY)) {
        const char *text = icalproperty_get_uid(uid);
        return text ? text : "";
    }
    std::string made = kavo::platform::Uuid_NewText();
    if (made.size() != 36) return nullptr;
    icalproperty *uid = wincal_AddUid(item, made.c_str());
    return uid ? icalproperty_get_uid(uid) : nullptr;
}

icalproperty *wincal_AddUid(icalcomponent *item, const char *text) {
    icalproperty *uid = item && text ? icalproperty_new_uid(text) : nullptr;
    if (!uid) return nullptr;
    wincal_Store().lines.StandInForKeptLine(item, "UID", uid);
    icalcomponent_add_property(item, uid);
    wincal_NoteUidGiven(item);
    wincal_MarkChanged();
    return uid;
}
