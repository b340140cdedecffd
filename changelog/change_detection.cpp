#include "changelog/change_detection.h"

#include <unordered_map>
#include <utility>

#include "changelog/cl_entry_batch.h"
#include "changelog/cl_text.h"
#include "common/trace.h"
#include "kavo/kavo.h"

int wincal_GetModifiedEntries(FILE_Stream *log, uint8_t mask, CL_CalendarView &view, uint32_t *running) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  wincal_GetModifiedEntries");
    CL_EntryBatch batch(log, running);
    // The items whose entries are in the batch, with the hash each had.
    struct Replaced {
        size_t item;
        std::string previous;
    };
    std::vector<Replaced> unwritten;
    auto write = [&] {
        if (batch.Write()) {
            unwritten.clear();
            return true;
        }
        for (const Replaced &replaced : unwritten) view.RestoreHash(replaced.item, replaced.previous);
        return false;
    };

    std::string previous;
    const size_t count = view.ItemCount();
    for (size_t item = 0; item < count; ++item) {
        if ((view.KindBit(item) & mask) == 0) continue;
        if (!view.RefreshHash(item, &previous)) continue;
        view.MarkChanged();
        unwritten.push_back({item, std::move(previous)});
        batch.Add('M', view.Uid(item));
        if (batch.Full() && !write()) return 1;
    }
    return write() ? 0 : 1;
}

int wincal_GetCurrentEntryList(std::vector<std::string_view> *list, uint8_t mask, CL_CalendarView &view) {
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  wincal_GetCurrentEntryList");
    list->clear();
    const size_t count = view.ItemCount();
    list->reserve(count);
    for (size_t item = 0; item < count; ++item)
        if ((view.KindBit(item) & mask) != 0) list->push_back(view.Uid(item));
    return 0;
}

int CL_CompareObjectLog(FILE_Stream *log, FILE_Stream *object_log, bool escaped,
                        const std::vector<std::string_view> &current, const std::string &stamp, uint32_t *running) {
    // Each object-log line takes away the first occurrence of its identifier
    // that is still in the list, so after k lines of one identifier its first
    // k occurrences are gone. Counting per identifier gives the same result
    // as searching and erasing in the list, without a walk per line.
    struct Occurrences {
        size_t listed = 0;
        size_t taken = 0;
    };
    CL_EntryBatch batch(log, running, stamp);
    std::string line;
    auto read_line = [&] {
        if (FILE_ReadWholeLine(&line, object_log) != 0) return false;
        // (A line without a backslash has nothing to unescape.)
        if (escaped && line.find('\\') != std::string::npos) line = CL_UnescapeText(line, true, std::string::npos);
        return true;
    };
    // The log lists the items of the last detection in calendar order: while
    // its lines are the list's identifiers one by one, each takes away the
    // first occurrence still in the list, the one it stands beside. The
    // counting starts at the first line that is not.
    size_t matched = 0;
    bool more = read_line();
    while (more && matched < current.size() && line == current[matched]) {
        ++matched;
        more = read_line();
    }
    std::unordered_map<std::string_view, Occurrences> by_uid;
    by_uid.reserve(current.size() - matched);
    for (size_t i = matched; i < current.size(); ++i) ++by_uid[current[i]].listed;
    for (; more; more = read_line()) {
        auto found = by_uid.find(line);
        if (found != by_uid.end() && found->second.taken < found->second.listed) {
            ++found->second.taken;
            continue;
        }
        batch.Add('H', line);
        if (batch.Full() && !batch.Write()) return 1;
    }
    for (size_t i = matched; i < current.size(); ++i) {
        Occurrences &occurrences = by_uid.find(current[i])->second;
        if (occurrences.taken > 0) {
            --occurrences.taken;
            continue;
        }
        batch.Add('M', current[i]);
        if (batch.Full() && !batch.Write()) return 1;
    }
    return batch.Write() ? 0 : 1;
}
