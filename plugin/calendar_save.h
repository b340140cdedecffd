// Committing the calendar without writing over what another program wrote
// since it was read. Just before the file is replaced, it is compared with
// the fingerprint of the file the tree came from: one stat while the file is
// the one read, and a hash of its bytes only when the stat differs (a file
// that was only touched is written as usual). A file with other content is
// read anew and this session's changes are replayed on it (see
// plugin/calendar_merge.h); the merged tree becomes the store's and is what
// is written. When the file changes once more while the merge is being
// written, the merge starts again, a bounded number of times; then the
// commit fails and the file keeps what the other program wrote.
#pragma once

#include <functional>
#include <string>

#include <libical/ical.h>

#include "plugin/store.h"

// Parses bytes read from the calendar file into a new tree with its line
// memory, as the open does; null when they cannot be parsed.
using wincal_CalendarParser = std::function<icalcomponent *(std::string bytes, FileLines *lines)>;

// How many times a merge is made before the commit gives up.
constexpr int kCalendarMergeAttempts = 4;

// Commits the store's tree as above. 0 on success (also when nothing was to
// be written), 1 on failure, with the reason on the trace and the
// standard error stream.
int wincal_SaveCalendar(winCal_StoreState &state, const wincal_CalendarParser &parse);
