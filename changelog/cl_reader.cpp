#include "changelog/cl_reader.h"

#include <cstring>
#include <new>

#include "changelog/cl_entry.h"
#include "changelog/cl_log.h"
#include "changelog/tracking_state.h"
#include "common/date.h"

uint32_t CL_ReadCurrentAnchor(FILE_Stream *log, tKAVO_Anchor *anchor) {
    FILE_SeekStart(log);
    tKAVO_ClEntry entry;
    while (KAVO_ReadClEntry(log, &entry) == KAVO_OK) {
        anchor->number = entry.number;
        CL_CopyField(anchor->timestamp, sizeof anchor->timestamp, entry.timestamp);
    }
    return KAVO_OK;
}

uint32_t CL_CurrentAnchor(FILE_Stream *log, tKAVO_Anchor *anchor) {
    CL_TrackingState &state = CL_State();
    if (log != nullptr && log == state.log) {
        try {
            if (state.log_index.CurrentAnchor(log, anchor)) return KAVO_OK;
        } catch (const std::bad_alloc &) {
            state.log_index.Drop();  // the scan below needs no memory
        }
    }
    return CL_ReadCurrentAnchor(log, anchor);
}

uint32_t CL_LastEntryNumber(FILE_Stream *log) {
    // Zeroed because a log without entries leaves the anchor as it was, which makes the result 0.
    tKAVO_Anchor last{};
    CL_CurrentAnchor(log, &last);
    return last.number;
}

uint32_t CL_ReadFirstEntry(FILE_Stream *log, const tKAVO_Anchor *anchor, tKAVO_ClEntry *out) {
    FILE_SeekStart(log);
    const bool by_time = anchor->number == 0 && anchor->timestamp[0] != '\0';
    // Time stamps compare in UTC: local time repeats an hour each autumn.
    DATE_Value anchor_time;
    if (by_time) {
        char stamp[sizeof anchor->timestamp];
        CL_CopyField(stamp, sizeof stamp, anchor->timestamp);
        anchor_time = DATE_FromIso8601Utc(stamp);
    }

    bool noted = false;
    uint64_t first_after_anchor = 0;
    // By time stamp: whether the log was cut after the anchor, so that
    // entries it asks for are missing. Numbers count up from 1 without a
    // gap, so a log whose oldest entry is numbered above 1 was purged, and
    // what was purged came before that entry; an anchor older than it may
    // have missed those entries.
    bool cut_after_time = false;
    uint32_t result = KAVO_ReadClEntry(log, out);
    for (bool oldest = true; result == KAVO_OK; oldest = false) {
        bool qualifies;
        if (by_time) {
            DATE_Value entry_time = DATE_FromIso8601Utc(out->timestamp);
            qualifies = entry_time.status == DATE_Status::Valid && anchor_time.status == DATE_Status::Valid &&
                        DATE_Linear(entry_time.date) > DATE_Linear(anchor_time.date);
            if (oldest) cut_after_time = qualifies && out->number > 1;
        } else {
            qualifies = out->number > anchor->number;
            if (qualifies && !noted) {
                noted = true;
                first_after_anchor = out->number;
            }
        }
        if (qualifies && !KAVO_ClEntrySuperseded(log, out)) {
            if (by_time ? cut_after_time : first_after_anchor > uint64_t{anchor->number} + 1)
                return KAVO_ERR_ANCHOR_EXPIRED;
            return KAVO_OK;
        }
        result = KAVO_ReadClEntry(log, out);
    }
    return result;
}

uint32_t CL_ReadNextEntry(FILE_Stream *log, tKAVO_ClEntry *out) {
    uint32_t result = KAVO_ReadClEntry(log, out);
    while (result == KAVO_OK && KAVO_ClEntrySuperseded(log, out)) result = KAVO_ReadClEntry(log, out);
    return result;
}
