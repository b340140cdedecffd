#include "plugin/slots/retrieval.h"

#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "common/date.h"
#include "common/prop.h"
#include "common/trace.h"
#include "convert/conversions.h"
#include "convert/record.h"
#include "plugin/slots/operations.h"
#include "plugin/slots/store_check.h"
#include "plugin/store/identity.h"
#include "plugin/store/property_match.h"
#include "plugin/store/start_keys.h"
#include "plugin/store/store.h"

namespace {

constexpr size_t kIdMax = KAVO_OBJECT_ID_SIZE - 1;

void CopyId(const char *uid, char *out) {
    size_t length = uid != nullptr ? strnlen(uid, kIdMax) : 0;
    if (length > 0) std::memcpy(out, uid, length);
    out[length] = '\0';
}

// Hands the item found to the record, or ends the enumeration.
uint32_t DeliverOrEnd(icalcomponent *item, tKAVO_Object *rec) {
    if (item == nullptr) {
        wincal_Store().record_cursor = nullptr;
        return KAVO_ERR_NO_MORE_OBJECTS;
    }
    wincal_FillRecordFromItem(item, rec);
    return KAVO_OK;
}

// The start a record asks for: its DTSTART as a floating local time.
icaltimetype TargetStart(double date) { return icaltime_from_string(DATE_ToText(date, true, true, true).c_str()); }

// Bytes of a summary that a search once kept of a record's text. A text of
// exactly this length may be another one cut there.
constexpr size_t kSummaryCut = 511;

// Whether two summaries that differ are one text and its cut: the shorter
// has exactly kSummaryCut bytes and the longer begins with them.
bool IsCutOf(std::string_view a, std::string_view b) {
    const std::string_view shorter = a.size() < b.size() ? a : b, longer = a.size() < b.size() ? b : a;
    return shorter.size() == kSummaryCut && longer.size() > kSummaryCut && longer.starts_with(shorter);
}

// The first item of the kind, in calendar order, whose start matches and
// whose summary and the record's are one text and its cut (IsCutOf). The
// walk leaves the shared position on that item, or at the end.
icalcomponent *FindByCutSummary(icalcomponent_kind kind, std::string_view summary,
                                const std::function<bool(icalcomponent *)> &start_matches) {
    const uint8_t mask = kind == ICAL_VEVENT_COMPONENT ? KAVO_KINDS_EVENTS : KAVO_KINDS_TASKS;
    for (icalcomponent *item = wincal_FirstItem(mask); item != nullptr; item = wincal_NextItem(mask)) {
        const char *text = wincal_PropertyMatchText(item, "SUMMARY");
        if (text != nullptr && IsCutOf(text, summary) && start_matches(item)) return item;
    }
    return nullptr;
}

}  // namespace

void wincal_FillRecordFromItem(icalcomponent *item, tKAVO_Object *rec) {
    // The index knows the identifier of an item of the calendar without a
    // walk over its properties.
    const char *uid = wincal_IndexedUid(item);
    if (!uid) uid = wincal_GetUid(item);
    if (icalcomponent_isa(item) == ICAL_VEVENT_COMPONENT)
        wincal_FillVCalendarEvent(item, rec, uid);
    else
        wincal_FillVCalendarTodo(item, rec, uid);
}

uint32_t winCal_GetFirstObject(uint32_t store, uint8_t mask, tKAVO_Object *rec) {
    if (!wincal_IsCalendarStore(store)) return KAVO_ERR_STORE_NOT_SUPPORTED;
    if (!wincal_StoreIsOpen()) return KAVO_ERR_STORE_NOT_OPEN;
    if (rec == nullptr) return KAVO_ERR_FAILED;
    winCal_StoreState &state = wincal_Store();
    state.record_cursor = wincal_Calendar();
    if (state.record_cursor == nullptr) return KAVO_ERR_NO_MORE_OBJECTS;
    return DeliverOrEnd(wincal_FirstItem(mask), rec);
}

uint32_t winCal_GetNextObject(uint32_t store, uint8_t mask, tKAVO_Object *rec) {
    if (!wincal_IsCalendarStore(store)) return KAVO_ERR_STORE_NOT_SUPPORTED;
    if (!wincal_StoreIsOpen()) return KAVO_ERR_STORE_NOT_OPEN;
    if (rec == nullptr) return KAVO_ERR_FAILED;
    // The enumeration goes on from wherever the last walk over the calendar
    // left its one child position.
    if (wincal_Store().record_cursor == nullptr) return KAVO_ERR_NO_MORE_OBJECTS;
    return DeliverOrEnd(wincal_NextItem(mask), rec);
}

uint32_t winCal_GetObjectById(uint32_t store, const char *id, tKAVO_Object *rec) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_GetObjectById");
    if (!wincal_IsCalendarStore(store)) return KAVO_ERR_STORE_NOT_SUPPORTED;
    if (!wincal_StoreIsOpen()) return KAVO_ERR_STORE_NOT_OPEN;
    if (rec == nullptr) return KAVO_ERR_FAILED;
    if (id == nullptr) return KAVO_ERR_OBJECT_NOT_FOUND;
    icalcomponent *item = wincal_FindItemByUid(id);
    if (item == nullptr) return KAVO_ERR_OBJECT_NOT_FOUND;
    wincal_FillRecordFromItem(item, rec);
    return KAVO_OK;
}

uint32_t winCal_FindObject(uint32_t store, tKAVO_Object *rec, char *id) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_FindObject");
    if (!wincal_IsCalendarStore(store)) return KAVO_ERR_STORE_NOT_SUPPORTED;
    if (!wincal_StoreIsOpen()) return KAVO_ERR_STORE_NOT_OPEN;
    if (rec == nullptr) return KAVO_ERR_OBJECT_NOT_FOUND;
    icalcomponent_kind kind = wincal_ItemKindOfRecord(rec);
    if (kind == ICAL_NO_COMPONENT) return KAVO_ERR_OBJECT_NOT_FOUND;

    // Events and tasks keep SUMMARY and DTSTART in the same slots. The
    // summary is compared whole: two items whose summaries share their
    // first 511 bytes are told apart by the rest.
    std::string summary;
    if (tKAVO_PropNode *node = wincal_SlotNode(rec, EVENT_SUMMARY)) summary = PROP_GetValueUtf8(node, 0);
    tKAVO_PropNode *start_node = wincal_SlotNode(rec, EVENT_DTSTART);
    double date = start_node != nullptr ? PROP_GetDate(start_node) : DATE_NONE;
    bool record_has_no_start = date == 0.0 || date == DATE_NONE;
    icaltimetype target = TargetStart(date);

    const std::function<bool(icalcomponent *)> start_matches = [&](icalcomponent *candidate) {
        if (icalproperty *p = icalcomponent_get_first_property(candidate, ICAL_DTSTART_PROPERTY))
            return wincal_ItemStartMatches(candidate, p, target);
        return record_has_no_start;
    };
    icalcomponent *item = wincal_FindItemBySummaryAndStart(kind, summary.c_str(), wincal_StartKeyOf(target),
                                                           record_has_no_start, start_matches);
    // No item with the whole text: a record or an item may carry the
    // summary cut to 511 bytes, which then finds the longer one.
    if (item == nullptr && summary.size() >= kSummaryCut) item = FindByCutSummary(kind, summary, start_matches);
    if (item != nullptr) {
        if (id != nullptr) CopyId(wincal_GetUid(item), id);
        return KAVO_OK;
    }
    return KAVO_ERR_OBJECT_NOT_FOUND;
}
