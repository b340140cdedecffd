#include "changelog/tracking_session.h"

#include <algorithm>
#include <string>
#include <vector>

#include "changelog/cl_entry.h"
#include "changelog/cl_purge.h"
#include "changelog/cl_reader.h"
#include "changelog/cl_time.h"
#include "changelog/object_log.h"
#include "changelog/tracking_state.h"
#include "common/trace.h"
#include "kavo/kavo.h"

namespace {

// Opens the object log and passes its time-stamp line; null when it is missing.
FILE_Stream *OpenObjectLog(const char16_t *path) {
    FILE_Stream *object_log = nullptr;
    if (FILE_Open(&object_log, path, u"r") != 0) return nullptr;
    char stamp[CL_LINE_CHARS + 1];
    if (FILE_ReadLine(stamp, sizeof stamp, object_log) != 0 && TRACE_Errors())
        TRACE_Printf(0, "KAVO:  ol_UpdateChangeLog - Couldn't read timestamp from Object Log file.");
    return object_log;
}

}  // namespace

uint32_t CL_OpenTracking(uint32_t store, uint8_t mask, const char16_t *dir,
                         const CL_CalendarView &view) {
    CL_TrackingState &state = CL_State();
    CL_CloseLog();

    char16_t log_path[CL_PATH_UNITS];
    char16_t object_path[CL_PATH_UNITS];
    if (CL_SaveDirectory(dir) != 0 || CL_TrackingPath(store, CL_KIND_CHANGE, log_path) != 0 ||
        CL_TrackingPath(store, CL_KIND_OBJECT, object_path) != 0)
        return KAVO_ERR_CL_OPEN_FAILED;

    FILE_Stream *log = nullptr;
    if (FILE_Open(&log, log_path, u"a+") != 0) return KAVO_ERR_CL_OPEN_FAILED;
    state.log = log;
    std::copy(log_path, log_path + CL_PATH_UNITS, state.log_path);

    FILE_Stream *object_log = OpenObjectLog(object_path);

    uint32_t running = CL_LastEntryNumber(log);
    wincal_GetModifiedEntries(log, mask, view, &running);
    std::vector<std::string> current;
    wincal_GetCurrentEntryList(&current, mask, view);

    if (object_log == nullptr) return KAVO_OK;
    CL_CompareObjectLog(log, object_log, std::move(current), CL_UtcStampNow(), &running);
    FILE_Close(object_log, object_path);
    return KAVO_OK;
}

uint32_t CL_CloseTracking(uint32_t store, const CL_CloseHooks &hooks) {
    CL_CloseLog();

    char16_t log_path[CL_PATH_UNITS];
    if (CL_TrackingPath(store, CL_KIND_CHANGE, log_path) == 0)
        KAVO_CLPurge(log_path);

    if (!hooks.calendar_open) return KAVO_ERR_STORE_NOT_OPEN;
    // The object log says what the host has been told about: the items as
    // this session sees them, taken before the commit. A commit that merges
    // what another program wrote meanwhile brings in items the host has not
    // heard of and drops items the other program deleted; the next
    // detection reports both only if the log does not list the merged tree.
    // Taking the list first also gives every item its UID before the write.
    std::vector<std::string> uids;
    wincal_GetCurrentEntryList(&uids, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, hooks.view());

    // An object log that lists items the file does not hold would report
    // them as deleted next time, so a failed commit leaves it alone.
    if (!hooks.commit()) return KAVO_ERR_FAILED;

    char16_t object_path[CL_PATH_UNITS];
    if (CL_TrackingPath(store, CL_KIND_OBJECT, object_path) != 0) return KAVO_ERR_FAILED;
    return CL_WriteObjectLog(object_path, CL_UtcStampNow(1), uids) == 0 ? KAVO_OK : KAVO_ERR_FAILED;
}
