// An index of the open change log, so that the superseded test of an entry
// needs no scan of the rest of the log: for each object identifier the
// positions of its lines, and the positions of the lines that stop a scan
// (malformed lines). Built in one pass when first asked, extended by the
// lines appended since, and dropped when its stream is closed or replaced.
#pragma once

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

    // An entry line was appended to stream (written) or an append failed.
    void NoteAppend(FILE_Stream *stream, bool written);

    void Drop();

private:
    enum class LastLine { None, Entry, Stopper };

    // Reads the lines that are not indexed yet, from the top when nothing
    // is. False on a read error.
    bool Extend(FILE_Stream *stream);
    void ForgetLastLine();
    bool IsLineStart(uint32_t position) const;

    FILE_Stream *stream_ = nullptr;  // the stream indexed; null when none is
    bool grown_ = false;             // lines were appended after end_
    std::unordered_map<std::string, std::vector<uint32_t>> entries_;  // by object identifier
    std::vector<uint32_t> stoppers_;     // lines that are not entries
    std::vector<uint32_t> line_starts_;  // every line
    uint32_t end_ = 0;                   // where the indexed lines end
    // The last line read ran into the end of the file without a line end,
    // so an append continues it: it is read again when the log grows.
    bool last_line_open_ = false;
    LastLine last_kind_ = LastLine::None;
    std::string last_id_;
};
