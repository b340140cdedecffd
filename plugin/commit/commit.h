// Committing the calendar without writing over what another program wrote
// since it was read. Just before the file is replaced, it is compared with
// the fingerprint of the file the tree came from: one stat while the file is
// the one read, and a hash of its bytes only when the stat differs (a file
// that was only touched is written as usual). A file with other content is
// read anew and this session's changes are replayed on it (see
// plugin/commit/calendar_merge.h); the merged tree becomes the store's and is what
// is written. When the file changes once more while the merge is being
// written, the merge starts again, a bounded number of times; then the
// commit fails and the file keeps what the other program wrote.
#pragma once

#include "plugin/store/store.h"

// How many times a merge is made before the commit gives up.
constexpr int kCalendarMergeAttempts = 4;

// Commits the store's calendar as above: writes it when it is marked
// changed, first merging what another program wrote to the file since it
// was read. The one way the calendar is committed. 0 on success (also when
// nothing was to be written), 1 on failure, with the reason on the trace
// and the standard error stream.
int winCal_CommitCalendar(winCal_StoreState &state);
