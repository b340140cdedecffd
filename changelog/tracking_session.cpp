#include "changelog/tracking_session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "changelog/cl_purge.h"
#include "changelog/cl_reader.h"
#include "changelog/cl_time.h"
#include "changelog/object_log.h"
#include "changelog/tracking_state.h"
#include "common/trace.h"
#include "kavo/kavo.h"
#include "platform/file_lock.h"

namespace {

// The object log opened with its time-stamp line passed over; null when
// it is missing.
struct ObjectLog {
    FILE_Stream *stream = nullptr;
    bool escaped = false;
};

ObjectLog OpenObjectLog(const char16_t *path) {
    ObjectLog object_log;
    if (FILE_Open(&object_log.stream, path, u"r") != 0) return {};
    bool read = false;
    object_log.escaped = CL_ReadObjectLogStamp(object_log.stream, &read);
    if (!read && TRACE_Errors())
        TRACE_Printf(0, "KAVO:  ol_UpdateChangeLog - Couldn't read timestamp from Object Log file.");
    return object_log;
}

// The detection could not write an entry: the log closes, and the object
// log stays until a detection completes.
uint32_t DetectionFailed(const ObjectLog &object_log, const char16_t *object_path) {
    if (object_log.stream) FILE_Close(object_log.stream, object_path);
    CL_State().detection_incomplete = true;
    CL_CloseLog();
    if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  winCal_CL_Open - could not write the change log");
    return KAVO_ERR_FAILED;
}

// Takes the tracking folder's lock, which another process of ours holds
// while it reads and rewrites the folder's logs: guarded by it, the logs of
// two synchronisations in one folder are never rewritten over each other.
// False, with the reason on the trace, when it cannot be had; *timed_out
// tells a lock held too long by another process from a folder that allows
// no lock file.
bool LockTrackingFolder(const char16_t *log_path, kavo::platform::FileLock *lock, bool *timed_out) {
    *timed_out = false;
    std::string path;
    if (!FILE_SystemPath(log_path, &path)) return false;
    if (lock->Acquire(path, kavo::platform::kFileLockWait)) return true;
    *timed_out = lock->Error() == ETIMEDOUT;
    if (TRACE_Errors()) {
        const std::string lock_path = kavo::platform::FileLock::LockPathFor(path);
        if (*timed_out)
            TRACE_Printf(0, "KAVO:  tracking folder lock %s was held by another process for %lld seconds",
                         lock_path.c_str(), static_cast<long long>(kavo::platform::kFileLockWait.count() / 1000));
        else
            TRACE_Printf(0, "KAVO:  cannot take the tracking folder lock %s: %s", lock_path.c_str(),
                         std::strerror(lock->Error()));
    }
    return false;
}

}  // namespace

uint32_t CL_OpenTracking(uint32_t store, uint8_t mask, const char16_t *dir, CL_CalendarView &view) {
    CL_TrackingState &state = CL_State();
    CL_CloseLog();

    char16_t log_path[CL_PATH_UNITS];
    char16_t object_path[CL_PATH_UNITS];
    if (CL_SaveDirectory(dir) != 0 || CL_TrackingPath(store, CL_KIND_CHANGE, log_path) != 0 ||
        CL_TrackingPath(store, CL_KIND_OBJECT, object_path) != 0)
        return KAVO_ERR_CL_OPEN_FAILED;
    kavo::platform::FileLock lock;
    if (bool timed_out = false; !LockTrackingFolder(log_path, &lock, &timed_out))
        return timed_out ? KAVO_ERR_FAILED : KAVO_ERR_CL_OPEN_FAILED;

    FILE_Stream *log = nullptr;
    if (FILE_Open(&log, log_path, u"a+") != 0) return KAVO_ERR_CL_OPEN_FAILED;
    // A last line without line end was never a whole entry (a process
    // stopped while writing it): it goes before anything is appended.
    if (FILE_DropPartialLine(log) != 0) {
        FILE_Close(log, log_path);
        return KAVO_ERR_CL_OPEN_FAILED;
    }
    state.log = log;
    std::copy(log_path, log_path + CL_PATH_UNITS, state.log_path);

    ObjectLog object_log = OpenObjectLog(object_path);

    uint32_t running = CL_LastEntryNumber(log);
    if (wincal_GetModifiedEntries(log, mask, view, &running) != 0) return DetectionFailed(object_log, object_path);
    std::vector<std::string_view> current;
    wincal_GetCurrentEntryList(&current, mask, view);

    if (object_log.stream == nullptr) {
        state.detection_incomplete = false;
        return KAVO_OK;
    }
    if (CL_CompareObjectLog(log, object_log.stream, object_log.escaped, current, CL_UtcStampNow(), &running) != 0)
        return DetectionFailed(object_log, object_path);
    FILE_Close(object_log.stream, object_path);
    state.detection_incomplete = false;
    return KAVO_OK;
}

uint32_t CL_CloseTracking(uint32_t store, const CL_CloseHooks &hooks) {
    CL_TrackingState &state = CL_State();
    CL_CloseLog();
    // Held from the purge to the new object log.
    char16_t log_path[CL_PATH_UNITS];
    if (CL_TrackingPath(store, CL_KIND_CHANGE, log_path) != 0) return KAVO_ERR_FAILED;
    kavo::platform::FileLock lock;
    if (bool timed_out = false; !LockTrackingFolder(log_path, &lock, &timed_out)) return KAVO_ERR_FAILED;

    KAVO_CLPurge(log_path);

    if (!hooks.calendar_open || hooks.view == nullptr) return KAVO_ERR_STORE_NOT_OPEN;
    // The object log says what the host has been told about: the items as
    // this session sees them, taken before the commit. A commit that merges
    // what another program wrote meanwhile brings in items the host has not
    // heard of and drops items the other program deleted; the next
    // detection reports both only if the log does not list the merged tree.
    // Taking the list first also gives every item its UID before the write.
    // Its lines are made now too: the UIDs are the items' own text, which a
    // merging commit may free.
    const CL_ObjectLogBody body = [&] {
        std::vector<std::string_view> uids;
        wincal_GetCurrentEntryList(&uids, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, *hooks.view);
        uids.insert(uids.end(), state.unlogged_deletions.begin(), state.unlogged_deletions.end());
        return CL_ObjectLogLines(uids);
    }();

    // An object log that lists items the file does not hold would report
    // them as deleted next time, so a failed commit leaves it alone.
    if (!hooks.commit()) return KAVO_ERR_FAILED;
    // What the last detection could not log is found again from the object
    // log as it stands.
    if (state.detection_incomplete) return KAVO_OK;

    char16_t object_path[CL_PATH_UNITS];
    if (CL_TrackingPath(store, CL_KIND_OBJECT, object_path) != 0) return KAVO_ERR_FAILED;
    if (CL_WriteObjectLogBody(object_path, CL_UtcStampNow(1), body) != 0) return KAVO_ERR_FAILED;
    state.unlogged_deletions.clear();
    return KAVO_OK;
}
