/*
 * Replays the session journal on a tree freshly parsed from the calendar file. The merge function
 * first installs that tree and its line memory in the store, then feeds the journal's entries in
 * order to Replay, which looks up the items concerned and changes them through store operations.
 * Conflicts gather in the result on the way, and time zone text is added last if a version was
 * kept. Order matters: an entry may build on what earlier ones did, and a removal that finds
 * nothing leaves its UID for the append right after it.
 */
#include "plugin/commit/calendar_merge.h"

#include <strings.h>

#include <utility>

#include "kavo/kavo.h"
#include "plugin/store/identity.h"
#include "plugin/store/item_hash.h"
#include "plugin/store/item_uid.h"
#include "plugin/store/session_journal.h"
#include "plugin/store/store.h"
#include "plugin/text/component_writer.h"
#include "plugin/text/item_digest.h"

namespace {

using Change = wincal_JournalEntry::Change;

uint8_t MaskOf(icalcomponent_kind kind) {
    return kind == ICAL_VEVENT_COMPONENT ? KAVO_KINDS_EVENTS : kind == ICAL_VTODO_COMPONENT ? KAVO_KINDS_TASKS : 0;
}

// The replay on the store's tree, through the store's own operations, so
// that its index and line memory follow every change.
class Replay {
public:
    Replay(std::string_view source, wincal_MergeResult *result)
        : state_(wincal_Store()), source_(source), result_(result) {}

    void Apply(const wincal_JournalEntry &entry) {
        switch (entry.change) {
        case Change::kAppended: Append(entry); break;
        case Change::kRemoved: Remove(entry); break;
        case Change::kUidGiven: GiveUid(entry); break;
        case Change::kHashStored: StoreHash(entry); break;
        }
        // Only an append directly after the removal counts as its replacement: in remove A, store
        // hash of B, append A, the hash entry clears the UID and the append reports no conflict.
        if (entry.change != Change::kRemoved) removed_missing_.clear();
    }

private:
    // The item an entry names: by UID, or by content for an item without.
    icalcomponent *Find(const wincal_JournalEntry &entry) {
        if (!entry.uid.empty()) return wincal_FindItemByUid(entry.uid.c_str(), MaskOf(entry.kind));
        for (icalcompiter it = icalcomponent_begin_component(wincal_Calendar(), entry.kind); icalcompiter_deref(&it);
             icalcompiter_next(&it)) {
            icalcomponent *item = icalcompiter_deref(&it);
            kavo::platform::Sha1Digest digest;
            // Items with a UID are passed over even when their content matches, and an item whose
            // digest cannot be made is no match.
            if (!wincal_FirstUidText(item) && wincal_ItemContentDigest(item, state_.lines, &digest) &&
                digest == entry.digest)
                return item;
        }
        return nullptr;
    }

    void Append(const wincal_JournalEntry &entry) {
        if (!entry.copy) return;
        // The journal keeps its own copy, because a commit that must merge again replays the same
        // entries on another tree. The clone stays this function's to free until wincal_AppendItem
        // succeeds.
        icalcomponent *item = icalcomponent_new_clone(entry.copy.get());
        if (!item) return;
        if (!wincal_AppendItem(item)) {
            wincal_FreeComponentTree(item);
            return;
        }
        // A new form put in the place of an item the other program deleted.
        if (!removed_missing_.empty() && strcasecmp(removed_missing_.c_str(), entry.uid.c_str()) == 0) {
            wincal_MergeConflict conflict;
            conflict.uid = entry.uid;
            conflict.deleted_there = true;
            result_->conflicts.push_back(std::move(conflict));
        }
    }

    void Remove(const wincal_JournalEntry &entry) {
        removed_missing_.clear();
        icalcomponent *item = Find(entry);
        if (!item) {
            removed_missing_ = entry.uid;  // deleted there too
            return;
        }
        kavo::platform::Sha1Digest digest;
        // A digest that cannot be made counts as a difference, so the version is kept rather than
        // lost. Its text has to be taken before wincal_RemoveItem below. As removed_missing_ is
        // empty on this path, an append that follows adds no second conflict.
        if (!wincal_ItemContentDigest(item, state_.lines, &digest) || digest != entry.digest) {
            wincal_MergeConflict conflict;
            conflict.uid = entry.uid;
            wincal_AppendComponentText(conflict.theirs, item, state_.lines, source_, TextForm::kFile);
            result_->conflicts.push_back(std::move(conflict));
        }
        wincal_RemoveItem(item);
    }

    void GiveUid(const wincal_JournalEntry &entry) {
        icalcomponent *item = Find(entry);
        if (!item) return;
        wincal_AddUid(item, entry.value.c_str());
    }

    void StoreHash(const wincal_JournalEntry &entry) {
        icalcomponent *item = Find(entry);
        if (!item) return;
        std::string stored;
        wincal_GetStoredHash(item, &stored);
        // With previous h1 and value h2, an item still holding h1 gets h2, while one stamped h3 by
        // the other program keeps h3.
        if (stored == entry.previous) wincal_SetStoredHash(item, entry.value);
    }

    winCal_StoreState &state_;
    std::string_view source_;
    wincal_MergeResult *result_;
    std::string removed_missing_;  // UID of the item just removed that the file no longer had
};

}  // namespace

wincal_MergeResult wincal_MergeIntoStore(icalcomponent *fresh, FileLines lines, std::string_view source) {
    wincal_MergeResult result;
    winCal_StoreState &state = wincal_Store();
    // This comes before the replay because Find and the digests use state.lines, which must
    // describe the fresh tree. Replay holds only a view of source, so the caller's text must last
    // until the return.
    wincal_StoreReplaceTree(fresh, std::move(lines), std::string(source));
    if (!wincal_Calendar()) {
        icalcomponent *calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
        if (calendar) icalcomponent_add_component(state.root, calendar);
    }
    wincal_MarkChanged();
    // The entries are being walked while the replay changes the store, and they are needed again
    // if the write fails, so replayed changes must not be journalled a second time.
    wincal_SessionJournal::Pause pause(state.journal);
    Replay replay(source, &result);
    for (const wincal_JournalEntry &entry : state.journal.Entries()) replay.Apply(entry);

    bool versions = false;
    for (const wincal_MergeConflict &conflict : result.conflicts) versions = versions || !conflict.deleted_there;
    if (versions)
        for (icalcompiter zone = icalcomponent_begin_component(wincal_Calendar(), ICAL_VTIMEZONE_COMPONENT);
             icalcompiter_deref(&zone); icalcompiter_next(&zone))
            wincal_AppendComponentText(result.time_zones, icalcompiter_deref(&zone), state.lines, source,
                                       TextForm::kFile);
    return result;
}
