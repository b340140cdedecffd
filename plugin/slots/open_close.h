// Where the calendar file is, and opening and closing the store on it.
#pragma once

#include <cstddef>

// Size of the path buffer: 259 characters and a terminator.
constexpr size_t kCalendarPathSize = 260;

// Fills path (kCalendarPathSize bytes) with
// "$LOCALAPPDATA/Microsoft/Windows Calendar/Calendars/<account>'s Calendar.ics"
// and creates the calendars folder when it is missing. 0 on success; 1 with
// an empty path when the account is unknown or the path does not fit.
int GetCalendarFileName(char *path, size_t size);
