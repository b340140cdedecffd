#include "plugin/store/item_kind.h"

#include "kavo/kavo.h"

bool wincal_ItemSelected(icalcomponent *child, uint8_t mask) {
    if (!child) return false;
    icalcomponent_kind kind = icalcomponent_isa(child);
    return ((mask & KAVO_KINDS_TASKS) && kind == ICAL_VTODO_COMPONENT) ||
           ((mask & KAVO_KINDS_EVENTS) && kind == ICAL_VEVENT_COMPONENT);
}
