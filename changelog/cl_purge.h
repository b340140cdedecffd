// Keeping the change log short: cut to its last 250 lines at close.
#pragma once

constexpr int CL_PURGE_KEEP_LINES = 250;

// Replaces the log at log_path by its last 250 lines, through a temporary
// file in the log's folder renamed over it, so the old log survives any
// failure. 0, or 1 when the log cannot be read or replaced. A log of 250
// lines or fewer is left untouched.
int KAVO_CLPurge(const char16_t *log_path);
