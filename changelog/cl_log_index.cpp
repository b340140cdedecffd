/*
 * Answers questions about the open change log from positions gathered by reading it once. Each
 * query first catches up, reading the lines added since the last query or, for a new stream, the
 * whole log, and then uses the gathered positions. A successful append only sets a flag, while a
 * failed append or read drops everything, so the next query starts from the top.
 */
#include "changelog/cl_log_index.h"

#include <algorithm>
#include <cstring>

#include "changelog/cl_entry.h"

std::optional<bool> CL_LogIndex::Superseded(FILE_Stream *stream, const tKAVO_ClEntry &entry) {
    uint32_t position = 0;
    FILE_Tell(&position, stream);
    if (!CatchUp(stream, position)) return std::nullopt;
    // From the middle of a line a scan would read the rest as a line of its own, which the index
    // does not hold.
    if (!IsLineStart(position)) return std::nullopt;

    auto found = entries_.find(std::string(entry.object_id, strnlen(entry.object_id, sizeof entry.object_id)));
    if (found == entries_.end()) return false;
    auto later = std::lower_bound(found->second.begin(), found->second.end(), position);
    if (later == found->second.end()) return false;
    auto stop = std::lower_bound(stoppers_.begin(), stoppers_.end(), position);
    // With the position at 80, the identifier at 120 and a malformed line at 100, 120 < 100 fails
    // and the answer is false, as a scan would stop at 100.
    return stop == stoppers_.end() || *later < *stop;
}

bool CL_LogIndex::CurrentAnchor(FILE_Stream *stream, tKAVO_Anchor *anchor) {
    uint32_t position = 0;
    FILE_Tell(&position, stream);
    if (!CatchUp(stream, position)) return false;
    // The seek comes before the copy so that a failure leaves anchor untouched.
    if (FILE_Seek(stream, ScanEnd()) != 0) return false;
    if (anchor_.present) {
        anchor->number = anchor_.number;
        std::memcpy(anchor->timestamp, anchor_.timestamp, anchor_.timestamp_written);
    }
    return true;
}

void CL_LogIndex::NoteAppend(FILE_Stream *stream, bool written) {
    if (stream_ == nullptr || stream != stream_) return;
    if (written)
        grown_ = true;
    else
        Drop();  // whatever reached the file is read again from the top
}

void CL_LogIndex::Drop() { *this = CL_LogIndex(); }

bool CL_LogIndex::CatchUp(FILE_Stream *stream, uint32_t position) {
    if (stream_ == stream && !grown_) return true;
    const bool extended = Extend(stream);
    FILE_Seek(stream, position);
    // Extend may have stopped halfway, leaving lists that do not match end_.
    if (!extended) Drop();
    return extended;
}

bool CL_LogIndex::Extend(FILE_Stream *stream) {
    if (stream_ != stream) {
        Drop();
        stream_ = stream;
    } else if (last_line_open_) {
        ForgetLastLine();
    }
    grown_ = false;
    if (FILE_Seek(stream, end_) != 0) return false;
    tKAVO_ClEntry line;
    for (;;) {
        uint32_t at = 0;
        FILE_Tell(&at, stream);
        const uint32_t result = CL_ReadEntryLine(stream, &line);
        if (result == KAVO_ERR_NO_MORE_ENTRIES) {
            end_ = at;
            return true;
        }
        if (result != KAVO_OK && result != KAVO_ERR_BAD_CL_ENTRY) return false;
        line_starts_.push_back(at);
        // Saved before this line can change the anchor, so ForgetLastLine can undo exactly one
        // line.
        anchor_before_last_ = anchor_;
        if (result == KAVO_OK) {
            last_kind_ = LastLine::Entry;
            last_id_ = line.object_id;
            entries_[last_id_].push_back(at);
            if (stoppers_.empty()) {
                anchor_.present = true;
                anchor_.number = line.number;
                CL_CopyField(anchor_.timestamp, sizeof anchor_.timestamp, line.timestamp);
                // After a 16-character stamp, an 8-character one overwrites 9 bytes, but 17 stay
                // counted, so the older tail is copied as well.
                anchor_.timestamp_written = std::max(anchor_.timestamp_written,
                                                     strnlen(line.timestamp, sizeof line.timestamp - 1) + 1);
            }
        } else {
            last_kind_ = LastLine::Stopper;
            if (stoppers_.empty()) first_stopper_line_ = line_starts_.size() - 1;
            stoppers_.push_back(at);
        }
        last_line_open_ = FILE_Eof(stream) != 0;
    }
}

void CL_LogIndex::ForgetLastLine() {
    if (last_kind_ == LastLine::None) return;
    end_ = line_starts_.back();
    line_starts_.pop_back();
    if (last_kind_ == LastLine::Entry)
        entries_[last_id_].pop_back();
    else
        stoppers_.pop_back();
    anchor_ = anchor_before_last_;
    // Only one earlier anchor is kept, so None blocks a second undo.
    last_kind_ = LastLine::None;
    last_line_open_ = false;
}

bool CL_LogIndex::IsLineStart(uint32_t position) const {
    return position == end_ || std::binary_search(line_starts_.begin(), line_starts_.end(), position);
}

uint32_t CL_LogIndex::ScanEnd() const {
    if (stoppers_.empty()) return end_;
    // With lines at 0, 40 and 80 and the first malformed one at 40, after is 2 and the scan ends
    // at 80.
    const size_t after = first_stopper_line_ + 1;
    return after < line_starts_.size() ? line_starts_[after] : end_;
}
