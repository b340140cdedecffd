// The text form of the calendar file and its commit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <libical/ical.h>

#include "platform/file_fingerprint.h"
#include "plugin/store.h"

// Serialised form of a component, "\n" line ends: a VCALENDAR gives only
// its children's forms; any other component its BEGIN line, its properties
// as libical serialises them, its children and its END line. Lines of the
// open calendar's file that became no property stand in their place,
// unfolded. (What the content hash covers below an item.)
std::string winCal_ComponentFileText(icalcomponent *component);

// The text of the calendar file as the line memory's places know it ("\n"
// line ends), read again; empty when the file no longer holds it (changed
// by another program, or unreadable): the places are then of no use, and
// every property is serialised.
// With bytes, they are taken (moved from) for the file's content instead of
// reading it; digest is their FileDigest when the caller has it.
std::string wincal_FileSourceText(const winCal_StoreState &state, std::string *bytes = nullptr,
                                  std::optional<uint64_t> digest = std::nullopt);

// A whole calendar file around the file text of its components: the fixed
// header, body, the fixed footer ("\n" line ends).
std::string winCal_CalendarFileText(std::string_view body);

// What a caller of the commit may ask for: a last look at the calendar file
// once the new bytes are complete on disk, just before they replace it
// (false leaves the file as it is and fails the commit), and the
// fingerprint of the file written.
struct wincal_CommitGuard {
    std::function<bool()> before_replace;
    // The calendar file's bytes, when the caller has just read them: the
    // commit then takes its text from them instead of reading the file.
    std::optional<std::string> bytes_read;
    uint64_t bytes_read_digest = 0;  // their FileDigest
    kavo::platform::FileFingerprint written;  // set by a commit that wrote the file
};

// Writes the store's tree to its calendar file when it is marked changed:
// the fixed header, every child of the root, the fixed footer, CR LF on
// disk. What the plug-in did not change is written as the file held it,
// when the file still holds what the open read; the rest as libical
// serialises it. The old file is replaced atomically, so a failed commit
// leaves it byte for byte and keeps the changed mark. 0 on success, 1 on
// failure.
int winCal_CommitCalendar(winCal_StoreState &state, wincal_CommitGuard *guard = nullptr);
