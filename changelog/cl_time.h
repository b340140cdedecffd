// Time stamps of tracking files: UTC as "%Y%m%dT%H%M%SZ".
#pragma once

#include <string>

// The current local time, to the second, plus extra_seconds, written in UTC
// ("%Y%m%dT%H%M%SZ"). Empty when the time cannot be converted.
std::string CL_UtcStampNow(int extra_seconds = 0);
