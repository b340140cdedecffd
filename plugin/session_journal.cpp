/*
 * Turns each noted change into an entry at the end of the journal, so entry order is change order.
 * What identifies the item is read during the call, and the entry keeps no pointer to it.
 */
#include "plugin/session_journal.h"

#include "plugin/item_facts.h"

wincal_JournalEntry &wincal_SessionJournal::Add(wincal_JournalEntry::Change change, icalcomponent *item) {
    wincal_JournalEntry entry;
    entry.change = change;
    entry.kind = icalcomponent_isa(item);
    const char *uid = wincal_FirstUidText(item);
    entry.uid = uid ? uid : "";
    if (uid == nullptr || change == wincal_JournalEntry::Change::kRemoved)
        wincal_ItemContentDigest(item, &entry.digest);
    entries_.push_back(std::move(entry));
    // Valid only until the next entry is added, which may move the vector's storage; callers fill
    // in their fields at once.
    return entries_.back();
}

void wincal_SessionJournal::NoteAppended(icalcomponent *item) {
    // A clone, so later edits to the item do not alter the entry.
    Add(wincal_JournalEntry::Change::kAppended, item).copy.reset(icalcomponent_new_clone(item));
}

void wincal_SessionJournal::NoteRemoving(icalcomponent *item) { Add(wincal_JournalEntry::Change::kRemoved, item); }

void wincal_SessionJournal::NoteUidGiven(icalcomponent *item) {
    // Named as it was before: by its content, the UID being left out of the digest.
    const char *uid = wincal_FirstUidText(item);
    // Bypasses Add, which would record the new UID as the item's name and skip the digest; here
    // uid stays empty.
    wincal_JournalEntry entry;
    entry.change = wincal_JournalEntry::Change::kUidGiven;
    entry.kind = icalcomponent_isa(item);
    entry.value = uid ? uid : "";
    wincal_ItemContentDigest(item, &entry.digest);
    entries_.push_back(std::move(entry));
}

void wincal_SessionJournal::NoteHashStored(icalcomponent *item, const std::string &previous,
                                           const std::string &hash) {
    wincal_JournalEntry &entry = Add(wincal_JournalEntry::Change::kHashStored, item);
    entry.value = hash;
    entry.previous = previous;
}
