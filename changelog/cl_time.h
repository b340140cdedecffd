// Time stamps of tracking files: UTC as "%Y%m%dT%H%M%SZ".
#pragma once

#include <string>

// The clock's current second plus extra_seconds, written in UTC
// ("%Y%m%dT%H%M%SZ") straight from the clock, with no step through local
// time. Empty when the year cannot be written in four digits.
std::string CL_UtcStampNow(int extra_seconds = 0);
