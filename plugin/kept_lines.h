// Lines of the calendar file that libical's parser could not read. The
// parser drops such a line and puts an X-LIC-ERROR property in its place;
// written back, the user's line would be lost. Instead each one is kept,
// exactly as it stood (unfolded), in an extension property of its own in
// the line's place, and the file writer writes it back unchanged. Being an
// extension property, a kept line is outside the content hash.
#pragma once

#include <string>
#include <string_view>

#include <libical/ical.h>

// True when the property holds a kept line; *line then gets its text.
bool wincal_IsKeptLine(icalproperty *property, std::string *line);

// Repairs a freshly parsed tree against the text it was parsed from (LF line
// ends): in every component below the calendar that holds error properties
// the parser made, each unreadable line becomes a kept line and the
// parser's error properties go. X-LIC-ERROR lines that the file itself held
// stay as they are. Does nothing (and costs a scan for error properties
// only) when the parser reported nothing.
void wincal_KeepUnreadLines(icalcomponent *parsed, std::string_view text);
