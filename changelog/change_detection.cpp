#include "changelog/change_detection.h"

#include <string_view>
#include <unordered_map>

#include "changelog/cl_entry.h"
#include "changelog/cl_log.h"
#include "changelog/cl_text.h"
#include "changelog/cl_time.h"
#include "common/trace.h"
#include "kavo/kavo.h"

namespace {

// Appends one entry; the running number moves on only when it was written,
// so the numbers stay unbroken.
bool AppendEntry(FILE_Stream *log, char kind, const std::string &stamp, const std::string &uid,
                 uint32_t *running) {
    tKAVO_ClEntry entry{};
    entry.kind = kind;
    entry.number = *running + 1;
    CL_CopyField(entry.timestamp, sizeof entry.timestamp, stamp.c_str());
    CL_CopyField(entry.object_id, sizeof entry.object_id, uid.c_str());
    if (KAVO_WriteClEntry(log, &entry) != 0) return false;
    ++*running;
    return true;
}

}  // namespace

int wincal_GetModifiedEntries(FILE_Stream *log, uint8_t mask, const CL_CalendarView &view,
                              uint32_t *running) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  wincal_GetModifiedEntries");
    for (const CL_Item &item : view.items) {
        if ((item.kind_bit & mask) == 0) continue;
        if (!item.refresh_hash()) continue;
        if (view.mark_changed) view.mark_changed();
        if (!AppendEntry(log, 'M', CL_UtcStampNow(), item.uid(), running)) {
            if (item.restore_hash) item.restore_hash();
            return 1;
        }
    }
    return 0;
}

int wincal_GetCurrentEntryList(std::vector<std::string> *list, uint8_t mask,
                               const CL_CalendarView &view) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  wincal_GetCurrentEntryList");
    list->clear();
    for (const CL_Item &item : view.items)
        if ((item.kind_bit & mask) != 0) list->push_back(item.uid());
    return 0;
}

int CL_CompareObjectLog(FILE_Stream *log, FILE_Stream *object_log, bool escaped,
                        std::vector<std::string> current, const std::string &stamp,
                        uint32_t *running) {
    // Each object-log line takes away the first occurrence of its identifier
    // that is still in the list, so after k lines of one identifier its first
    // k occurrences are gone. Counting per identifier gives the same result
    // as searching and erasing in the list, without a walk per line.
    struct Occurrences {
        size_t listed = 0;
        size_t taken = 0;
    };
    std::unordered_map<std::string_view, Occurrences> by_uid;
    by_uid.reserve(current.size());
    for (const std::string &uid : current) ++by_uid[uid].listed;

    std::string line;
    while (FILE_ReadWholeLine(&line, object_log) == 0) {
        if (escaped) line = CL_UnescapeText(line, true, std::string::npos);
        auto found = by_uid.find(line);
        if (found != by_uid.end() && found->second.taken < found->second.listed)
            ++found->second.taken;
        else if (!AppendEntry(log, 'H', stamp, line, running))
            return 1;
    }
    for (const std::string &uid : current) {
        Occurrences &occurrences = by_uid.find(uid)->second;
        if (occurrences.taken > 0)
            --occurrences.taken;
        else if (!AppendEntry(log, 'M', stamp, uid, running))
            return 1;
    }
    return 0;
}
