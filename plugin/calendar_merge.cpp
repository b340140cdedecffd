/*
 * Replays a session's journal on a calendar tree, entry by entry. Each entry is matched to an item
 * by UID through an index, or by content digest when it has no UID, and the tree and index are
 * then changed together. Removals and appends also share the UID of an item that was not found,
 * which is how a replacement of a deleted item becomes a conflict. Order matters, since an entry
 * may rely on what earlier ones did.
 */
#include "plugin/calendar_merge.h"

#include <strings.h>

#include "kavo/kavo.h"
#include "plugin/item_facts.h"
#include "plugin/item_hash.h"
#include "plugin/item_index.h"
#include "plugin/store.h"

namespace {

using Change = wincal_JournalEntry::Change;

uint8_t MaskOf(icalcomponent_kind kind) {
    return kind == ICAL_VEVENT_COMPONENT ? KAVO_KINDS_EVENTS : kind == ICAL_VTODO_COMPONENT ? KAVO_KINDS_TASKS : 0;
}

// The calendar of a freshly read tree, with the index kept in step with
// every change the replay makes.
class Replay {
public:
    Replay(icalcomponent *calendar, std::vector<wincal_MergeConflict> *conflicts)
        : calendar_(calendar), conflicts_(conflicts) {
        index_.Build(calendar);
    }

    void Apply(const wincal_JournalEntry &entry) {
        switch (entry.change) {
        case Change::kAppended: Append(entry); break;
        case Change::kRemoved: Remove(entry); break;
        case Change::kUidGiven: GiveUid(entry); break;
        case Change::kHashStored: StoreHash(entry); break;
        }
    }

private:
    // The item an entry names: by UID, or by content for an item without.
    icalcomponent *Find(const wincal_JournalEntry &entry) {
        if (!entry.uid.empty()) return index_.FirstWithUid(entry.uid.c_str(), MaskOf(entry.kind));
        for (icalcompiter it = icalcomponent_begin_component(calendar_, entry.kind); icalcompiter_deref(&it);
             icalcompiter_next(&it)) {
            icalcomponent *item = icalcompiter_deref(&it);
            wincal_ItemDigest digest;
            // Only items without a UID can match here, and of several with equal content the first
            // is taken.
            if (!wincal_FirstUidText(item) && wincal_ItemContentDigest(item, &digest) && digest == entry.digest)
                return item;
        }
        return nullptr;
    }

    void Append(const wincal_JournalEntry &entry) {
        if (!entry.copy) return;
        // The journal keeps its own copy and the tree owns the clone.
        icalcomponent *item = icalcomponent_new_clone(entry.copy.get());
        if (!item) return;
        icalcomponent_add_component(calendar_, item);
        if (!index_.NoteAdded(item)) index_.Build(calendar_);
        // A new form put in the place of an item the other program deleted.
        if (!removed_missing_.empty() && strcasecmp(removed_missing_.c_str(), entry.uid.c_str()) == 0) {
            wincal_MergeConflict conflict;
            conflict.uid = entry.uid;
            conflicts_->push_back(std::move(conflict));
        }
        removed_missing_.clear();
    }

    void Remove(const wincal_JournalEntry &entry) {
        removed_missing_.clear();
        icalcomponent *item = Find(entry);
        if (!item) {
            removed_missing_ = entry.uid;  // deleted there too
            return;
        }
        wincal_ItemDigest digest;
        // A digest that cannot be taken counts as a difference, so the item is reported before it
        // is freed.
        if (!wincal_ItemContentDigest(item, &digest) || digest != entry.digest) {
            wincal_MergeConflict conflict;
            conflict.uid = entry.uid;
            conflict.theirs.reset(icalcomponent_new_clone(item));
            conflicts_->push_back(std::move(conflict));
        }
        // The index is told while the item still stands in the tree, as its pointer is dead after
        // the free.
        index_.NoteRemoving(item);
        icalcomponent_remove_component(calendar_, item);
        icalcomponent_free(item);
    }

    void GiveUid(const wincal_JournalEntry &entry) {
        removed_missing_.clear();
        icalcomponent *item = Find(entry);
        if (!item) return;
        icalproperty *uid = icalproperty_new_uid(entry.value.c_str());
        if (!uid) return;
        icalcomponent_add_property(item, uid);
        // Later entries name the item by its new UID, so the index must learn it now.
        index_.NoteUidGiven(item);
    }

    void StoreHash(const wincal_JournalEntry &entry) {
        removed_missing_.clear();
        icalcomponent *item = Find(entry);
        if (!item) return;
        std::string stored;
        wincal_GetStoredHash(item, &stored);
        // With previous "A" and value "B", an item holding "A" gets "B", while one holding "C"
        // keeps it.
        if (stored == entry.previous) wincal_SetStoredHash(item, entry.value);
    }

    icalcomponent *calendar_;
    std::vector<wincal_MergeConflict> *conflicts_;
    ItemIndex index_;
    std::string removed_missing_;  // UID of the item just removed that the file no longer had
};

}  // namespace

void wincal_ReplayJournal(const wincal_SessionJournal &journal, icalcomponent *root,
                          std::vector<wincal_MergeConflict> *conflicts) {
    if (!root) return;
    icalcomponent *calendar = wincal_CalendarOf(root);
    if (!calendar) {
        calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
        if (!calendar) return;
        icalcomponent_add_component(root, calendar);
    }
    Replay replay(calendar, conflicts);
    for (const wincal_JournalEntry &entry : journal.Entries()) replay.Apply(entry);
}
