// Writing the store's tree to its calendar file: the write step of the
// commit (plugin/commit/commit.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <libical/ical.h>

#include "platform/file_fingerprint.h"
#include "plugin/store/store.h"

// What a caller of the commit may ask for: a last look at the calendar file
// once the new bytes are complete on disk, just before they replace it
// (false leaves the file as it is and fails the commit), and the
// fingerprint of the file written.
struct wincal_CommitGuard {
    std::function<bool()> before_replace;
    // The calendar file's bytes, when the caller has just read them: the
    // commit then takes its text from them instead of reading the file.
    std::optional<std::string> bytes_read;
    uint64_t bytes_read_digest = 0;           // their FileDigest
    kavo::platform::FileFingerprint written;  // set by a commit that wrote the file
};

// Writes the store's tree to its calendar file when it is marked changed:
// the fixed header, every child of the root, the fixed footer, CR LF on
// disk. What the plug-in did not change is written as the file held it,
// when the file still holds what the open read; the rest as libical
// serialises it. The old file is replaced atomically, so a failed commit
// leaves it byte for byte and keeps the changed mark. 0 on success, 1 on
// failure. It neither looks for changes by another program nor takes the
// lock: winCal_CommitCalendar does, and calls this.
int wincal_WriteCalendarFile(winCal_StoreState &state, wincal_CommitGuard *guard = nullptr);
