/*
 * Gathers new entries as text, numbers them provisionally and appends them in one write. Nothing
 * reaches the log before Write is called, and Write empties the batch whether or not it succeeds.
 */
#include "changelog/cl_entry_batch.h"

#include <algorithm>
#include <cstring>

#include "changelog/cl_entry.h"
#include "changelog/cl_log.h"
#include "changelog/cl_time.h"
#include "kavo/kavo.h"

CL_EntryBatch::CL_EntryBatch(FILE_Stream *log, uint32_t *running, std::optional<std::string> stamp)
    : log_(log), running_(running), fixed_stamp_(std::move(stamp)) {}

void CL_EntryBatch::Add(char kind, std::string_view id) {
    if (gathered_ == 0) stamp_ = fixed_stamp_ ? *fixed_stamp_ : CL_UtcStampNow();
    tKAVO_ClEntry entry{};
    entry.kind = kind;
    // With *running_ at 40 and two entries gathered, the next gets 43; *running_ itself moves only
    // after a successful write.
    entry.number = *running_ + gathered_ + 1;
    CL_CopyField(entry.timestamp, sizeof entry.timestamp, stamp_.c_str());
    // As CL_CopyField cuts a terminated text: at the field's size or the
    // first NUL.
    std::memcpy(entry.object_id, id.data(), std::min(id.size(), sizeof entry.object_id - 1));
    // One unwritable entry makes Write refuse the whole batch.
    unwritable_ = unwritable_ || !CL_EntryWritable(entry);

    if (gathered_ > 0) lines_ += '\n';
    CL_AppendEntry(lines_, entry);
    ++gathered_;
}

bool CL_EntryBatch::Write() {
    if (gathered_ == 0) return true;
    const bool written = !unwritable_ && KAVO_WriteClLines(log_, lines_) == 0;
    if (written) *running_ += gathered_;
    lines_.clear();
    gathered_ = 0;
    unwritable_ = false;
    return written;
}
