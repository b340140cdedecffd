// The process-wide change-tracking state: the tracking directory saved by
// the last winCal_CL_Open and the open change-log stream. The change log
// counts as open exactly while the stream exists; the stream's index lives
// and dies with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "changelog/cl_log_index.h"
#include "changelog/tracking_files.h"
#include "common/file.h"

struct CL_TrackingState {
    char16_t directory[CL_PATH_UNITS] = {};
    FILE_Stream *log = nullptr;
    char16_t log_path[CL_PATH_UNITS] = {};  // the open log's path
    CL_LogIndex log_index;                  // of the open log, built when first needed
    // The last detection stopped on an entry it could not write: the
    // object log is kept as it is, so the next detection finds again what
    // this one could not log.
    bool detection_incomplete = false;
    // Items deleted while their 'H' entry could not be written. The next
    // object log still lists them, so the next detection reports them.
    std::vector<std::string> unlogged_deletions;
};

CL_TrackingState &CL_State();

inline bool CL_IsLogOpen() { return CL_State().log != nullptr; }

// Saves dir as the tracking directory. Returns 0; returns 1 and keeps the
// previous directory when dir is missing or longer than 259 characters.
int CL_SaveDirectory(const char16_t *dir);

// Path of a tracking file of store in the saved directory; 0 or 1 as
// winCal_GetFilename.
int CL_TrackingPath(uint32_t store, const char *kind, char16_t *out);

// Closes the change-log stream when one is open, and drops its index.
void CL_CloseLog();
