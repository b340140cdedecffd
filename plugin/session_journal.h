// What this session changed among the calendar's items, in the order it
// changed them, so that the same changes can be made again on the file as
// another program rewrote it meanwhile. The store notes every change of the
// calendar's children here; the journal is emptied once a commit has
// written the file.
//
// An item is named by its first UID at the time of the change. An item
// without UID is named by a digest of its content instead, which is how it
// is found again in the file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <libical/ical.h>

#include "plugin/item_digest.h"

struct wincal_ComponentFree {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using wincal_OwnedComponent = std::unique_ptr<icalcomponent, wincal_ComponentFree>;

struct wincal_JournalEntry {
    enum class Change {
        kAppended,    // an item added (by the host, or as the new form of a modified one)
        kRemoved,     // an item deleted (or the old form of a modified one)
        kUidGiven,    // an item without UID given one
        kHashStored,  // an item's stored content hash replaced
    };
    Change change = Change::kAppended;
    icalcomponent_kind kind = ICAL_NO_COMPONENT;
    std::string uid;             // the item's first UID before the change; empty when it had none
    wincal_ItemDigest digest{};  // its content before the change (kRemoved, and items without UID)
    wincal_OwnedComponent copy;  // kAppended: the item as it was appended
    std::string value;           // kUidGiven: the UID given; kHashStored: the hash stored
    std::string previous;        // kHashStored: the hash the item held before, empty when none
};

class wincal_SessionJournal {
public:
    // Each is called with an item of the calendar: just after it was
    // appended, just before it is removed, just after its first UID was
    // added, and just after its stored hash became `hash` (having been
    // `previous`).
    void NoteAppended(icalcomponent *item);
    void NoteRemoving(icalcomponent *item);
    void NoteUidGiven(icalcomponent *item);
    void NoteHashStored(icalcomponent *item, const std::string &previous, const std::string &hash);

    const std::vector<wincal_JournalEntry> &Entries() const { return entries_; }
    void Clear() { entries_.clear(); }

private:
    wincal_JournalEntry &Add(wincal_JournalEntry::Change change, icalcomponent *item);

    std::vector<wincal_JournalEntry> entries_;
};
