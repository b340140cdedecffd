// The entries of one detection pass, gathered into whole lines and written
// to the change log a batch at a time with one write each, so a pass over
// a large calendar makes a few writes instead of one per entry. A batch
// reaches the log whole or not at all (KAVO_WriteClLines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/file.h"

class CL_EntryBatch {
public:
    // A batch is written once it holds this many bytes (and at the end).
    static constexpr size_t kFullBytes = 64 * 1024;

    // Entries numbered on from *running, which counts only the entries
    // written. With a stamp every entry carries it; without one each batch
    // carries the clock's time when its first entry was added.
    CL_EntryBatch(FILE_Stream *log, uint32_t *running, std::optional<std::string> stamp = std::nullopt);

    // Adds an entry of kind for id (cut as an entry's identifier is cut),
    // numbered after the last one added.
    void Add(char kind, std::string_view id);

    bool Full() const { return lines_.size() >= kFullBytes; }

    // Writes the entries added since the last write with one write. True
    // when they are in the log (or there were none), *running then on the
    // last of them; false when none of them is (the log cut back to where
    // it ended, *running unchanged). The batch is empty afterwards.
    bool Write();

private:
    FILE_Stream *log_;
    uint32_t *running_;
    std::optional<std::string> fixed_stamp_;
    std::string stamp_;        // of the entries gathered
    std::string lines_;        // their lines, separated by line feeds
    uint32_t gathered_ = 0;    // entries in lines_
    bool unwritable_ = false;  // an entry cannot be written as a line
};
