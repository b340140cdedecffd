/*
 * Passes appends and superseded queries to the line functions while keeping the shared log index
 * in step with the file.
 */
#include "changelog/cl_log.h"

#include <optional>

#include "changelog/cl_entry.h"
#include "changelog/tracking_state.h"

int KAVO_WriteClEntry(FILE_Stream *stream, const tKAVO_ClEntry *entry) {
    const int result = CL_WriteEntryLine(stream, entry);
    // A failed append is reported too, because the index must then be dropped.
    CL_State().log_index.NoteAppend(stream, result == 0);
    return result;
}

int KAVO_WriteClLines(FILE_Stream *stream, const std::string &lines) {
    const int result = CL_AppendLines(stream, lines);
    CL_State().log_index.NoteAppend(stream, result == 0);
    return result;
}

bool KAVO_ClEntrySuperseded(FILE_Stream *stream, const tKAVO_ClEntry *entry) {
    CL_TrackingState &state = CL_State();
    if (stream != nullptr && stream == state.log) {
        // The condition tests whether the index has an answer, not what it is; without one the
        // scan decides.
        if (std::optional<bool> indexed = state.log_index.Superseded(stream, *entry)) return *indexed;
    }
    return CL_ScanSuperseded(stream, entry);
}
