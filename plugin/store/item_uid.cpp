#include "plugin/store/item_uid.h"

#include <strings.h>

const char *wincal_FirstUidText(icalcomponent *item) {
    icalproperty *uid = icalcomponent_get_first_property(item, ICAL_UID_PROPERTY);
    return uid ? icalproperty_get_uid(uid) : nullptr;
}

bool wincal_UidEquals(icalcomponent *item, const char *id) {
    if (!item || !id) return false;
    const char *uid = wincal_FirstUidText(item);
    return uid && strcasecmp(uid, id) == 0;
}
