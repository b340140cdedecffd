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

#include "plugin/text/item_digest.h"
#include "plugin/text/line_memory.h"
#include "plugin/text/tree_free.h"

struct wincal_JournalEntry {
    enum class Change {
        kAppended,    // an item added (by the host, or as the new form of a modified one)
        kRemoved,     // an item deleted (or the old form of a modified one)
        kUidGiven,    // an item without UID given one
        kHashStored,  // an item's stored content hash replaced
    };
    Change change = Change::kAppended;
    icalcomponent_kind kind = ICAL_NO_COMPONENT;
    std::string uid;                      // the item's first UID before the change; empty when it had none
    kavo::platform::Sha1Digest digest{};  // its content before the change (kRemoved, and items without UID)
    wincal_OwnedComponent copy;           // kAppended: the item as it was appended
    std::string value;                    // kUidGiven: the UID given; kHashStored: the hash stored
    std::string previous;                 // kHashStored: the hash the item held before, empty when none
};

class wincal_SessionJournal {
public:
    // Each is called with an item of the calendar (lines: the line memory of
    // its tree): just after it was appended, just before it is removed, just
    // after its first UID was added, and just after its stored hash became
    // `hash` (having been `previous`). Nothing is noted while paused.
    void NoteAppended(icalcomponent *item, const FileLines &lines);
    void NoteRemoving(icalcomponent *item, const FileLines &lines);
    void NoteUidGiven(icalcomponent *item, const FileLines &lines);
    // uid is the item's first UID as the store knows it (null: none).
    void NoteHashStored(icalcomponent *item, const FileLines &lines, const char *uid, const std::string &previous,
                        const std::string &hash);

    const std::vector<wincal_JournalEntry> &Entries() const { return entries_; }
    void Clear() { entries_.clear(); }

    // While one lives, the journal notes nothing: the changes its own replay
    // makes are the ones it holds already.
    class Pause {
    public:
        explicit Pause(wincal_SessionJournal &journal) : journal_(journal) { journal_.paused_ = true; }
        ~Pause() { journal_.paused_ = false; }
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        wincal_SessionJournal &journal_;
    };

private:
    wincal_JournalEntry &Add(wincal_JournalEntry::Change change, icalcomponent *item, const FileLines &lines,
                             const char *uid);

    std::vector<wincal_JournalEntry> entries_;
    bool paused_ = false;
};
