#include "plugin/store/session_journal.h"

#include "plugin/store/item_uid.h"

wincal_JournalEntry &wincal_SessionJournal::Add(wincal_JournalEntry::Change change, icalcomponent *item,
                                                const FileLines &lines, const char *uid) {
    wincal_JournalEntry entry;
    entry.change = change;
    entry.kind = icalcomponent_isa(item);
    entry.uid = uid ? uid : "";
    // The content is what finds an item without UID again, and what tells
    // whether another program changed an item removed here.
    if (uid == nullptr || change == wincal_JournalEntry::Change::kRemoved)
        wincal_ItemContentDigest(item, lines, &entry.digest);
    entries_.push_back(std::move(entry));
    return entries_.back();
}

void wincal_SessionJournal::NoteAppended(icalcomponent *item, const FileLines &lines) {
    if (paused_) return;
    Add(wincal_JournalEntry::Change::kAppended, item, lines, wincal_FirstUidText(item))
        .copy.reset(icalcomponent_new_clone(item));
}

void wincal_SessionJournal::NoteRemoving(icalcomponent *item, const FileLines &lines) {
    if (!paused_) Add(wincal_JournalEntry::Change::kRemoved, item, lines, wincal_FirstUidText(item));
}

void wincal_SessionJournal::NoteUidGiven(icalcomponent *item, const FileLines &lines) {
    if (paused_) return;
    // Named as it was before, by its content: the digest leaves the UID out.
    wincal_JournalEntry &entry = Add(wincal_JournalEntry::Change::kUidGiven, item, lines, wincal_FirstUidText(item));
    entry.value = entry.uid;
    entry.uid.clear();
    wincal_ItemContentDigest(item, lines, &entry.digest);
}

void wincal_SessionJournal::NoteHashStored(icalcomponent *item, const FileLines &lines, const char *uid,
                                           const std::string &previous, const std::string &hash) {
    if (paused_) return;
    wincal_JournalEntry &entry = Add(wincal_JournalEntry::Change::kHashStored, item, lines, uid);
    entry.value = hash;
    entry.previous = previous;
}
