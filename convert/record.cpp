#include "convert/record.h"

#include <cstdio>
#include <cstring>

#include "common/prop.h"

icalcomponent_kind wincal_ItemKindOfRecord(const tKAVO_Object *rec) {
    if (rec == nullptr) return ICAL_NO_COMPONENT;
    switch (rec->item_kind) {
    case KAVO_ITEM_EVENT: return ICAL_VEVENT_COMPONENT;
    case KAVO_ITEM_TASK: return ICAL_VTODO_COMPONENT;
    default: return ICAL_NO_COMPONENT;
    }
}

void wincal_WriteRecordHeader(tKAVO_Object *rec, uint8_t item_kind, const char *uid) {
    rec->item_kind = item_kind;
    rec->object_type = KAVO_OBJECT_TYPE_CALENDAR;
    std::memcpy(rec->version, "1.0", 4);
    // A longer UID does not fit the record; the host gets its first 511
    // characters.
    size_t length = uid != nullptr ? strnlen(uid, sizeof rec->id - 1) : 0;
    if (length > 0) std::memcpy(rec->id, uid, length);
    rec->id[length] = '\0';
}

tKAVO_PropNode *wincal_LastNode(const tKAVO_Object *rec, int slot) {
    tKAVO_PropNode *node = wincal_SlotNode(rec, slot);
    while (node != nullptr && node->next != nullptr) node = node->next;
    return node;
}

const char *wincal_RawFirstValue(const tKAVO_PropNode *node) {
    if (node == nullptr || node->values == nullptr) return nullptr;
    return node->values->text;
}

void wincal_AppendText(tKAVO_Object *rec, int slot, const char *utf8) {
    tKAVO_PropNode *node = PROP_AddNode(wincal_Slot(rec, slot));
    if (node != nullptr && utf8 != nullptr) PROP_SetValueUtf8(utf8, node, 1, 0);
}

void wincal_AppendWord(tKAVO_Object *rec, int slot, const char *ansi) {
    tKAVO_PropNode *node = PROP_AddNode(wincal_Slot(rec, slot));
    if (node != nullptr && ansi != nullptr) PROP_SetValueAnsi(ansi, node, 0, 0);
}

void wincal_AppendNumber(tKAVO_Object *rec, int slot, int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    wincal_AppendWord(rec, slot, text);
}
