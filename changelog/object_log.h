// The object log: a time-stamp line, then the UID of every event and task
// as they stood at the end of the last synchronisation, one whole UID per
// line. When a UID holds a line break, the time-stamp line is marked and
// every UID is in the written form of changelog/cl_text.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/file.h"

// The UID lines of an object log as they go to disk (each ended by CR LF),
// and whether they are in the written form.
struct CL_ObjectLogBody {
    std::string bytes;
    bool escaped = false;
};

// The UID lines for uids, in order.
CL_ObjectLogBody CL_ObjectLogLines(const std::vector<std::string_view> &uids);

// Replaces the object log at path with stamp and the UID lines of body,
// through a temporary file renamed into place. 0, or 1 on failure, with the
// old object log left as it was.
int CL_WriteObjectLogBody(const char16_t *path, const std::string &stamp, const CL_ObjectLogBody &body);

// The same for a list of UIDs.
int CL_WriteObjectLog(const char16_t *path, const std::string &stamp, const std::vector<std::string> &uids);

// Reads the time-stamp line of an open object log. True when its UID lines
// are escaped (the line carries the mark); false otherwise, also when the
// line cannot be read.
bool CL_ReadObjectLogStamp(FILE_Stream *object_log, bool *read);
