#include "plugin/slots/change_tracking.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changelog/change_detection.h"
#include "changelog/cl_entry.h"
#include "changelog/cl_log.h"
#include "changelog/cl_reader.h"
#include "changelog/database_id.h"
#include "changelog/tracking_session.h"
#include "changelog/tracking_state.h"
#include "common/trace.h"
#include "plugin/commit/commit.h"
#include "plugin/slots/open_close.h"
#include "plugin/slots/operations.h"
#include "plugin/slots/store_check.h"
#include "plugin/store/hash_memo.h"
#include "plugin/store/identity.h"
#include "plugin/store/item_hash.h"
#include "plugin/store/store.h"
#include "plugin/text/item_memory.h"

namespace {

constexpr uint8_t kAllKinds = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS;

// Store, calendar and change log, in that order (17, 15, 12).
uint32_t CheckLogReady(uint32_t store) {
    if (!wincal_IsCalendarStore(store)) return KAVO_ERR_STORE_NOT_SUPPORTED;
    if (!wincal_StoreIsOpen()) return KAVO_ERR_STORE_NOT_OPEN;
    if (!CL_IsLogOpen()) return KAVO_ERR_CL_NOT_OPEN;
    return KAVO_OK;
}

// The open calendar's events and tasks as detection sees them, taken once
// when the view is made.
class StoreView final : public CL_CalendarView {
public:
    StoreView() {
        const size_t count = wincal_CountItems(kAllKinds);
        items_.reserve(count);
        // The identifiers the store's index holds, copied at once into text
        // of the view's own (the index's text moves when it grows), so that
        // no item is walked for its UID; an item without one gets it when
        // asked, as wincal_GetUid gives it. Each is asked for just after the
        // step onto its item, which the index answers without a lookup.
        std::vector<size_t> at;
        at.reserve(count);
        indexed_.reserve(count * kUidRoom);
        // The items as held: detection reads an item only when neither the
        // memo nor the item's own lines tell its hash.
        for (icalcomponent *item = wincal_FirstItemAsHeld(kAllKinds); item != nullptr;
             item = wincal_NextItemAsHeld(kAllKinds)) {
            items_.push_back(item);
            const char *uid = wincal_IndexedUid(item);
            at.push_back(uid ? indexed_.size() : kNone);
            if (uid) indexed_.append(uid).push_back('\0');
        }
        uids_.resize(items_.size());
        for (size_t i = 0; i < items_.size(); ++i)
            if (at[i] != kNone) uids_[i] = indexed_.data() + at[i];
    }

    size_t ItemCount() const override { return items_.size(); }

    uint8_t KindBit(size_t item) const override {
        return icalcomponent_isa(items_[item]) == ICAL_VEVENT_COMPONENT ? KAVO_KINDS_EVENTS : KAVO_KINDS_TASKS;
    }

    bool RefreshHash(size_t item, std::string *previous) override {
        previous->clear();
        if (item + 1 < items_.size()) wincal_PrefetchItem(items_[item + 1]);  // loaded while this one is hashed
        wincal_RefreshHash(items_[item], &current_, previous);
        return current_ != *previous;
    }

    void RestoreHash(size_t item, const std::string &previous) override {
        wincal_SetStoredHash(items_[item], previous);
    }

    // Looked up once per item: detection asks for the UID of a changed
    // item twice.
    std::string_view Uid(size_t item) override {
        if (uids_[item] == nullptr) {
            const char *uid = wincal_GetUid(items_[item]);
            uids_[item] = uid != nullptr ? uid : "";
        }
        return uids_[item];
    }

    void MarkChanged() override { wincal_MarkChanged(); }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    static constexpr size_t kUidRoom = 40;  // a UUID and its '\0', with room to spare
    std::vector<icalcomponent *> items_;
    std::string indexed_;             // the index's identifiers, each ended by '\0'
    std::vector<const char *> uids_;  // by item, null until looked up
    std::string current_;             // the last hash computed
};

}  // namespace

uint32_t wincal_RecordChange(char kind, const char *id, const char *timestamp, tKAVO_Anchor *anchor,
                             bool zero_when_closed) {
    if (anchor == nullptr) return KAVO_OK;
    if (!CL_IsLogOpen()) {
        if (zero_when_closed) std::memset(anchor, 0, sizeof *anchor);
        return KAVO_ERR_CL_NOT_OPEN;
    }
    winCal_CL_GetCurrentAnchor(KAVO_STORE_CALENDAR, anchor);
    const tKAVO_Anchor current = *anchor;
    anchor->number += 1;
    CL_CopyField(anchor->timestamp, 19, timestamp);  // at most 18 characters

    tKAVO_ClEntry entry{};
    entry.kind = kind;
    entry.number = anchor->number;
    CL_CopyField(entry.timestamp, sizeof entry.timestamp, anchor->timestamp);
    CL_CopyField(entry.object_id, sizeof entry.object_id, id);
    if (KAVO_WriteClEntry(CL_State().log, &entry) == 0) return KAVO_OK;
    // No entry stands at the new number: an anchor kept there would pass
    // over the next entry written. The next object log keeps a deleted item
    // that this log does not report, so the next detection reports it.
    *anchor = current;
    if (kind == 'H') CL_State().unlogged_deletions.push_back(id);
    return KAVO_ERR_FAILED;
}

uint32_t winCal_CL_Open(uint32_t store, uint8_t mask, const char16_t *dir) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_CL_Open");
    // Detection needs the calendar; without one nothing is touched.
    if (!wincal_StoreIsOpen()) return KAVO_ERR_STORE_NOT_OPEN;
    try {
        // Items whose text an earlier detection with this folder met take
        // their hashes from its memo.
        wincal_HashMemoPass memo(store, dir);
        StoreView view;
        // Room at once for what the pass remembers of every item.
        memo.Expect(view.ItemCount());
        const uint32_t result = CL_OpenTracking(store, mask, dir, view);
        if (result == KAVO_OK) memo.Complete();
        return result;
    } catch (const std::exception &) {
        return KAVO_ERR_CL_OPEN_FAILED;
    }
}

uint32_t winCal_CL_Close(uint32_t store) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_CL_Close");
    try {
        CL_CloseHooks hooks;
        hooks.calendar_open = wincal_StoreIsOpen();
        hooks.commit = [] { return winCal_CommitCalendar(wincal_Store()) == 0; };
        std::optional<StoreView> view;
        if (hooks.calendar_open) hooks.view = &view.emplace();
        return CL_CloseTracking(store, hooks);
    } catch (const std::exception &) {
        CL_CloseLog();
        return KAVO_ERR_FAILED;
    }
}

uint32_t winCal_CL_GetCurrentAnchor(uint32_t store, tKAVO_Anchor *anchor) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  winCal_CL_GetCurrentAnchor");
    if (uint32_t check = CheckLogReady(store); check != KAVO_OK) return check;
    if (anchor == nullptr) return KAVO_ERR_FAILED;
    return CL_CurrentAnchor(CL_State().log, anchor);
}

uint32_t winCal_CL_GetFirstEntry(uint32_t store, const tKAVO_Anchor *anchor, tKAVO_ClEntry *entry) {
    if (uint32_t check = CheckLogReady(store); check != KAVO_OK) return check;
    if (anchor == nullptr || entry == nullptr) return KAVO_ERR_FAILED;
    try {
        return CL_ReadFirstEntry(CL_State().log, anchor, entry);
    } catch (const std::exception &) {
        return KAVO_ERR_FAILED;
    }
}

uint32_t winCal_CL_GetNextEntry(uint32_t store, tKAVO_ClEntry *entry) {
    if (uint32_t check = CheckLogReady(store); check != KAVO_OK) return check;
    if (entry == nullptr) return KAVO_ERR_FAILED;
    try {
        return CL_ReadNextEntry(CL_State().log, entry);
    } catch (const std::exception &) {
        return KAVO_ERR_FAILED;
    }
}

uint32_t winCal_CL_GetDatabaseId(uint32_t store, char *database_id) {
    try {
        return CL_GetDatabaseId(store, database_id);
    } catch (const std::exception &) {
        return KAVO_ERR_FAILED;
    }
}
