// The other program's versions of items that this session changed too,
// kept in a file of their own beside the calendar, so that nothing either
// side wrote is lost when this session's change wins.
#pragma once

#include <string>

#include "plugin/commit/calendar_merge.h"

// The backup file's name for the calendar at calendar_path and a UTC time
// stamp ("%Y%m%dT%H%M%SZ"): beside the calendar, its name with ".ics" (when
// it ends so) replaced by " (other program's versions, STAMP).ics".
std::string wincal_ConflictBackupPath(const std::string &calendar_path, const std::string &stamp);

// Writes a calendar file holding the merge's time zones and every version
// its conflicts kept, as the file held them, at a name from
// wincal_ConflictBackupPath that no file has yet ("-2", "-3" ... added
// before ".ics" when needed). True with the name in *written_path; nothing
// to keep (no conflict with a version) is true with an empty name. False
// with errno's value in *error on failure.
bool wincal_WriteConflictBackup(const std::string &calendar_path, const wincal_MergeResult &merge,
                                std::string *written_path, int *error);
