// An index of the open change log, so that neither the superseded test of
// an entry nor the current anchor needs a scan of the log: for each object
// identifier the positions of its lines, the positions of the lines that
// stop a scan (malformed lines), and the last entry before the first of
// them. Built in one pass when first asked, extended by the lines appended
// since, and dropped when its stream is closed or replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/file.h"
#include "kavo/kavo.h"

class CL_LogIndex {
public:
    // Whether a line of the log from the stream's current position on holds
    // an entry for entry's object identifier before the first line that is
    // not an entry: the answer of the plain scan. nullopt when the index
    // cannot give it (a read error, a position that is not a line start);
    // the stream position is the same afterwards in every case.
    std::optional<bool> Superseded(FILE_Stream *stream, const tKAVO_ClEntry &entry);

    // The answer of CL_ReadCurrentAnchor on stream: the number and time
    // stamp of the last entry before the first line that is not an entry
    // into anchor, which is left as it was when there is none, and the
    // stream left where that scan leaves it (just after the line that
    // stopped it, or at the end). False when the index cannot give it (a
    // read error or a failed seek); anchor is then untouched.
    bool CurrentAnchor(FILE_Stream *stream, tKAVO_Anchor *anchor);

    // An entry line was appended to stream (written) or an append failed.
    void NoteAppend(FILE_Stream *stream, bool written);

    void Drop();

private:
    enum class LastLine { None, Entry, Stopper };

    // What the scan writes into the anchor: the number of the last entry
    // before the first stopping line, and the time-stamp bytes that its
    // copies leave, each entry's text and terminator over the ones before,
    // so that a shorter last stamp leaves the tail of a longer earlier one.
    struct AnchorEntry {
        bool present = false;
        uint32_t number = 0;
        char timestamp[sizeof(tKAVO_ClEntry::timestamp)] = {};
        size_t timestamp_written = 0;  // bytes of timestamp that some copy wrote
    };

    // Brings the index up to date with stream and returns the stream to
    // position. False on a read error, with the index dropped.
    bool CatchUp(FILE_Stream *stream, uint32_t position);

    // Reads the lines that are not indexed yet, from the top when nothing
    // is. False on a read error.
    bool Extend(FILE_Stream *stream);
    void ForgetLastLine();
    bool IsLineStart(uint32_t position) const;
    // Where the scan of the whole log stops reading: after the first
    // stopping line, or at the end.
    uint32_t ScanEnd() const;

    FILE_Stream *stream_ = nullptr;                                   // the stream indexed; null when none is
    bool grown_ = false;                                              // lines were appended after end_
    std::unordered_map<std::string, std::vector<uint32_t>> entries_;  // by object identifier
    std::vector<uint32_t> stoppers_;                                  // lines that are not entries
    std::vector<uint32_t> line_starts_;                               // every line
    size_t first_stopper_line_ = 0;                                   // in line_starts_, while stoppers_ has one
    AnchorEntry anchor_;                                              // the current anchor's entry
    AnchorEntry anchor_before_last_;                                  // the same before the last line was read
    uint32_t end_ = 0;                                                // where the indexed lines end
    // The last line read ran into the end of the file without a line end,
    // so an append continues it: it is read again when the log grows.
    bool last_line_open_ = false;
    LastLine last_kind_ = LastLine::None;
    std::string last_id_;
};
