/*
 * Keeps the one change-tracking state. Paths are built from the directory saved last, so
 * CL_SaveDirectory has to succeed before CL_TrackingPath gives paths in the host's directory.
 */
#include "changelog/tracking_state.h"

#include <algorithm>

CL_TrackingState &CL_State() {
    static CL_TrackingState state;
    return state;
}

int CL_SaveDirectory(const char16_t *dir) {
    if (dir == nullptr) return 1;
    size_t length = CL_WideLength(dir);
    if (length >= CL_PATH_UNITS) return 1;
    std::copy(dir, dir + length + 1, CL_State().directory);
    return 0;
}

int CL_TrackingPath(uint32_t store, const char *kind, char16_t *out) {
    return winCal_GetFilename(store, CL_State().directory, kind, out);
}

void CL_CloseLog() {
    CL_TrackingState &state = CL_State();
    state.log_index.Drop();
    if (state.log == nullptr) return;
    FILE_Close(state.log, state.log_path);
    // Null marks the log as closed, so a second call closes nothing twice.
    state.log = nullptr;
}
