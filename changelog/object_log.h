// The object log: a time-stamp line, then the UID of every event and task
// as they stood at the end of the last synchronisation.
#pragma once

#include <string>
#include <vector>

// Replaces the object log at path with stamp and one line per UID (each cut
// to 512 characters), through a temporary file renamed into place. 0, or 1
// on failure, with the old object log left as it was.
int CL_WriteObjectLog(const char16_t *path, const std::string &stamp,
                      const std::vector<std::string> &uids);
