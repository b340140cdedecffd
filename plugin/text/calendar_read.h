// Reading the calendar file into a tree and its line memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <libical/ical.h>

#include "platform/file_fingerprint.h"
#include "plugin/text/line_memory.h"

// How the open reads the calendar file. Lazily (the default): a calendar
// whose items are sure to read cleanly (plugin/text/line_certainty.h) has
// its items read one at a time, when first used; any other is parsed whole
// at once. Whole: every calendar is parsed whole at its open, as tests that
// compare the two readings ask.
enum class wincal_OpenReading { kLazy, kWhole };
void wincal_SetOpenReading(wincal_OpenReading reading);
wincal_OpenReading wincal_GetOpenReading();

// Reads and parses the calendar file into a new XROOT tree (an empty XROOT
// for a missing or empty file, which is then created empty), and fills
// *lines with what the commit needs to write back the file's own lines
// (plugin/text/line_memory.h); *as_read (when given) gets the fingerprint of
// the bytes parsed. Null when the file cannot be read or written, or the
// parser rejects it; the file then keeps its bytes.
// With text, the items may be left unread (wincal_OpenReading), to be read
// from *text, which gets the file's text (LF line ends) that the line
// memory's places point into.
icalcomponent *wincal_ReadCalendarFile(const std::string &path, FileLines *lines,
                                       kavo::platform::FileFingerprint *as_read = nullptr, std::string *text = nullptr);

// The parsing part of the above, for bytes read from the calendar file at
// path (named in trace lines). Null when the parser rejects them. The
// stamp lines are read without the parser unless withhold_stamps is false
// (plugin/text/parser_feed.h); the tree and the lines are the same either
// way. digest is the bytes' FileDigest when the caller has it (it is taken
// otherwise): the lines know their source by it. With text, as above.
icalcomponent *wincal_ParseCalendarBytes(std::string bytes, const std::string &path, FileLines *lines,
                                         bool withhold_stamps = true, std::optional<uint64_t> digest = std::nullopt,
                                         std::string *text = nullptr);

// Says why the calendar file at path was not opened. The host sees only a
// result code: the reason goes to the standard error stream, as a failed
// commit's does, and to the trace.
void wincal_ReportNotOpened(const std::string &path, const std::string &reason);
