#include "plugin/commit/commit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/trace.h"
#include "platform/file_fingerprint.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "plugin/commit/calendar_merge.h"
#include "plugin/commit/calendar_write.h"
#include "plugin/commit/conflict_backup.h"
#include "plugin/text/calendar_read.h"
#include "plugin/text/content_line.h"

namespace {

using kavo::platform::FileChange;
using kavo::platform::FileFingerprint;
using kavo::platform::FileIdentity;

// A commit that fails here says so as every failed commit does, and on
// the trace.
void Report(const std::string &path, const char *what, const char *reason) {
    std::fprintf(stderr, "kavo: calendar file '%s' not saved: %s: %s\n", path.c_str(), what, reason);
    if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  calendar file %s not saved: %s: %s", path.c_str(), what, reason);
}

// The file the next write must find at the path: the one fingerprinted, or
// none when the other program removed the file; anything when the file
// could not be fingerprinted.
struct Expected {
    bool known = false;
    bool exists = true;
    FileIdentity identity;
};

bool StillAsExpected(const std::string &path, const Expected &expected) {
    if (!expected.known) return true;
    FileIdentity identity;
    int error = 0;
    if (!kavo::platform::Fs_Identify(path, &identity, &error)) return !expected.exists && error == ENOENT;
    return expected.exists && identity == expected.identity;
}

void TraceConflicts(const std::string &path, const std::vector<wincal_MergeConflict> &conflicts,
                    const std::string &backup) {
    if (!TRACE_Errors()) return;
    for (const wincal_MergeConflict &conflict : conflicts) {
        if (!conflict.deleted_there)
            TRACE_Printf(0,
                         "KAVO:  calendar file %s: item %s was changed by another program as well; "
                         "this session's change is kept, the other version is in %s",
                         path.c_str(), conflict.uid.c_str(), backup.c_str());
        else
            TRACE_Printf(0,
                         "KAVO:  calendar file %s: item %s was deleted by another program and changed "
                         "in this session; it is kept as changed",
                         path.c_str(), conflict.uid.c_str());
    }
}

enum class Attempt {
    kWritten,
    kFailed,
    kChangedAgain,  // the file changed again before it could be replaced
    kUnreadable,    // the file another program wrote does not parse (perhaps half-written)
};

// One look at the file, a merge when it holds other content, one write.
Attempt SaveOnce(winCal_StoreState &state) {
    Expected expected;
    wincal_MergeResult merge;
    std::optional<std::string> read;
    uint64_t read_digest = 0;
    if (state.file_as_read_known) {
        expected.known = true;
        expected.identity = state.file_as_read.identity;
        std::optional<std::string> bytes;
        FileFingerprint now;
        int error = 0;
        const FileChange change = kavo::platform::Fs_CheckFingerprint(state.path, state.file_as_read, &bytes, &now,
                                                                      &error);
        // The bytes read for the comparison are those the commit writes
        // from (it reads the file itself when none were read).
        if ((change == FileChange::kSame || change == FileChange::kTouched) && bytes) {
            read = std::move(bytes);
            read_digest = now.digest;
        }
        std::string changed = change == FileChange::kChanged ? std::move(bytes).value_or("") : std::string();
        switch (change) {
        case FileChange::kSame: break;
        case FileChange::kTouched:
            // The same bytes under a new time: nothing to merge.
            expected.identity = now.identity;
            break;
        case FileChange::kMissing:
            // Removed (or emptied, below) by another program, or caught
            // between its truncation and its first write: this session's
            // calendar is all there is to keep, so it is written as usual.
            if (TRACE_Errors())
                TRACE_Printf(0, "KAVO:  calendar file %s was removed while open; writing it anew", state.path.c_str());
            expected.exists = false;
            break;
        case FileChange::kFailed:
            Report(state.path, "cannot check for changes by another program", std::strerror(error));
            return Attempt::kFailed;
        case FileChange::kChanged: {
            if (changed.empty()) {
                if (TRACE_Errors())
                    TRACE_Printf(0, "KAVO:  calendar file %s was emptied while open; writing it anew",
                                 state.path.c_str());
                expected.identity = now.identity;
                break;
            }
            const std::string source = wincal_CalendarText(std::string(changed));
            FileLines lines;
            icalcomponent *fresh = wincal_ParseCalendarBytes(std::move(changed), state.path, &lines);
            if (!fresh) return Attempt::kUnreadable;
            if (TRACE_Activity())
                TRACE_Printf(
                    0, "KAVO:  calendar file %s was changed by another program; merging this session's changes into it",
                    state.path.c_str());
            // The fingerprint stays the one of the file first read until a
            // write succeeds, so a failed write merges (and finds the
            // conflicts) again next time.
            merge = wincal_MergeIntoStore(fresh, std::move(lines), source);
            expected.identity = now.identity;
            break;
        }
        }
    }

    bool changed_again = false;
    std::string backup;
    wincal_CommitGuard guard;
    guard.bytes_read = std::move(read);
    guard.bytes_read_digest = read_digest;
    guard.before_replace = [&] {
        if (!StillAsExpected(state.path, expected)) {
            changed_again = true;
            return false;
        }
        int error = 0;
        if (!wincal_WriteConflictBackup(state.path, merge, &backup, &error)) {
            Report(state.path, "cannot keep the other program's versions", std::strerror(error ? error : EIO));
            return false;
        }
        return true;
    };
    if (wincal_WriteCalendarFile(state, &guard) != 0) {
        if (changed_again) return Attempt::kChangedAgain;
        return Attempt::kFailed;
    }
    TraceConflicts(state.path, merge.conflicts, backup);
    state.file_as_read = guard.written;
    state.file_as_read_known = true;
    state.journal.Clear();
    return Attempt::kWritten;
}

}  // namespace

int winCal_CommitCalendar(winCal_StoreState &state) {
    if (!state.root) return 1;
    if (!state.changed) return 0;
    // A calendar the user may not write is not replaced by a new file
    // either (the folder may allow that).
    if (int refused = 0; !kavo::platform::Fs_CanWrite(state.path, &refused)) {
        Report(state.path, "the file cannot be written", std::strerror(refused));
        return 1;
    }
    // Another process of ours writes only while it holds the lock, so from
    // the check of the file to its rename nobody of ours writes it between.
    kavo::platform::FileLock lock;
    if (!lock.Acquire(state.path, kavo::platform::kFileLockWait)) {
        const int error = lock.Error();
        const std::string reason = error == ETIMEDOUT
                                       ? "another process saving it held the lock " +
                                             kavo::platform::FileLock::LockPathFor(state.path) + " for " +
                                             std::to_string(kavo::platform::kFileLockWait.count() / 1000) + " seconds"
                                       : std::string(std::strerror(error ? error : EIO));
        Report(state.path, "cannot take the lock", reason.c_str());
        return 1;
    }
    // A file caught changing or half-written is looked at again.
    Attempt last = Attempt::kChangedAgain;
    for (int attempt = 0; attempt < kCalendarMergeAttempts; ++attempt) {
        last = SaveOnce(state);
        if (last == Attempt::kWritten) return 0;
        if (last == Attempt::kFailed) return 1;
    }
    Report(state.path, "merging changes by another program",
           last == Attempt::kUnreadable
               ? "the file another program wrote cannot be read as a calendar"
               : "the file changed again while the merge was written, each of the times tried");
    return 1;
}
