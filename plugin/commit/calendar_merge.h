// Making this session's changes again on the calendar as another program
// left it in the file: the tree freshly read from the file takes the place
// of the store's, and the journal's entries are replayed on it, item by item
// and in order. Everything the other program wrote stays as it wrote it,
// except where this session changed or deleted the same item: there this
// session's change wins, and the other program's version is handed back, as
// the file held it, so that it can be kept elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <libical/ical.h>

#include "plugin/text/line_memory.h"

// An item this session changed or deleted that the other program changed
// or deleted too.
struct wincal_MergeConflict {
    std::string uid;
    bool deleted_there = false;  // the other program had deleted it
    std::string theirs;          // otherwise its version, as the file held it ("\n" line ends)
};

struct wincal_MergeResult {
    std::vector<wincal_MergeConflict> conflicts;
    // The file text of the time zones of the file, which the versions kept
    // may refer to; filled only when there is a version to keep.
    std::string time_zones;
};

// Puts fresh (with the line memory of its file, whose text, with "\n" line
// ends, is source) in the place of the store's tree, keeping the store's
// journal, and replays the journal on it. For each entry:
// - an item appended: a copy is appended;
// - an item removed: the first item of its kind with its UID (or, without
//   UID, with its content) is removed; when its content differs from the
//   content this session removed, the other program's version is a
//   conflict; when there is none, the other program deleted it too (a
//   conflict without a version when the session put a new form in its
//   place);
// - a UID given: the first item of its kind without UID and with the same
//   content gets it; none when the other program changed that item;
// - a hash stored: the item gets it when it still holds the hash this
//   session replaced, so an item the other program changed or stamped
//   keeps what it has and is reported as changed next time.
wincal_MergeResult wincal_MergeIntoStore(icalcomponent *fresh, FileLines lines, std::string_view source);
