#include "changelog/cl_purge.h"

#include <string>
#include <vector>

#include "changelog/cl_rewrite.h"
#include "common/file.h"
#include "common/trace.h"

namespace {

// Reads every whole line of the log; false when the reading stops before
// the end. A last line without line end was never a whole entry and is
// left out, so the copy cannot make it one.
bool ReadAllLines(FILE_Stream *log, std::vector<std::string> *lines) {
    std::string line;
    bool ended = true;
    while (FILE_ReadWholeLine(&line, log, SIZE_MAX, &ended) == 0) lines->push_back(line);
    if (!ended && !lines->empty()) lines->pop_back();
    return FILE_Eof(log) != 0;
}

}  // namespace

int KAVO_CLPurge(const char16_t *log_path) {
    FILE_Stream *log = nullptr;
    if (FILE_Open(&log, log_path, u"r") != 0) {
        if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  KAVO_CLPurge - Error opening change log");
        return 1;
    }
    std::vector<std::string> lines;
    bool read_all = ReadAllLines(log, &lines);
    FILE_Close(log, log_path);
    if (!read_all) return 1;
    if (lines.size() <= CL_PURGE_KEEP_LINES) return 0;

    const size_t skipped = lines.size() - CL_PURGE_KEEP_LINES;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(skipped));

    switch (CL_ReplaceWithLines(log_path, lines)) {
    case CL_RewriteResult::TempNotCreated:
        if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  KAVO_CLPurge - Error opening temp file");
        return 0;
    case CL_RewriteResult::Failed: return 1;
    case CL_RewriteResult::Done: break;
    }
    if (TRACE_Activity())
        TRACE_Printf(0, "KAVO:  KAVO_CLPurge - Purged %d entries from '%S'", static_cast<int>(skipped), log_path);
    return 0;
}
