// Making this session's changes again on the calendar as another program
// left it in the file: the journal's entries are replayed, item by item and
// in order, on a tree freshly read from the file. Everything the other
// program wrote stays as it wrote it, except where this session changed or
// deleted the same item: there this session's change wins, and the other
// program's version is handed back so that it can be kept elsewhere.
#pragma once

#include <string>
#include <vector>

#include <libical/ical.h>

#include "plugin/session_journal.h"

// An item this session changed or deleted that the other program changed
// or deleted too.
struct wincal_MergeConflict {
    std::string uid;
    wincal_OwnedComponent theirs;  // the other program's version; null when it had deleted the item
};

// Replays the journal on the calendar of root (its first VCALENDAR, made
// when it has none). For each entry:
// - an item appended: a copy is appended;
// - an item removed: the first item of its kind with its UID is removed;
//   when its content differs from the content this session removed, the
//   other program's version goes into *conflicts; when there is none, the
//   other program deleted it too (a conflict without a version when the
//   session put a new form in its place);
// - a UID given: the first item of its kind without UID and with the same
//   content gets it; none when the other program changed that item;
// - a hash stored: the item gets it when it still holds the hash this
//   session replaced, so an item the other program changed or stamped
//   keeps what it has and is reported as changed next time.
void wincal_ReplayJournal(const wincal_SessionJournal &journal, icalcomponent *root,
                          std::vector<wincal_MergeConflict> *conflicts);
