// Where the calendar file is, and opening and closing the store on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <libical/ical.h>

#include "platform/file_fingerprint.h"
#include "plugin/file_lines.h"

// Size of the path buffer: 259 characters and a terminator.
constexpr size_t kCalendarPathSize = 260;

// Fills path (kCalendarPathSize bytes) with
// "$LOCALAPPDATA/Microsoft/Windows Calendar/Calendars/<account>'s Calendar.ics"
// and creates the calendars folder when it is missing. 0 on success; 1 with
// an empty path when the account is unknown or the path does not fit.
int GetCalendarFileName(char *path, size_t size);

// Reads and parses the calendar file into a new XROOT tree (an empty XROOT
// for a missing or empty file, which is then created empty), and fills
// *lines with what the commit needs to write back the file's own lines
// (plugin/file_lines.h); *as_read (when given) gets the fingerprint of the
// bytes parsed. Null when the file cannot be read or written, or the parser
// rejects it; the file then keeps its bytes.
icalcomponent *wincal_ReadCalendarFile(const std::string &path, FileLines *lines,
                                       kavo::platform::FileFingerprint *as_read = nullptr);

// The parsing part of the above, for bytes read from the calendar file at
// path (named in trace lines). Null when the parser rejects them. The
// stamp lines are read without the parser unless withhold_stamps is false
// (plugin/parser_lines.h); the tree and the lines are the same either way.
// digest is the bytes' FileDigest when the caller has it (it is taken
// otherwise): the lines know their source by it.
icalcomponent *wincal_ParseCalendarBytes(std::string bytes, const std::string &path, FileLines *lines,
                                         bool withhold_stamps = true,
                                         std::optional<uint64_t> digest = std::nullopt);

// Commits the open store's calendar: writes it when it is marked changed,
// first merging what another program wrote to the file since it was read.
// 0 on success, 1 on failure.
int wincal_CommitStore();
