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

// The parser also forgets the names of extension components (BEGIN:X-...):
// the repair keeps each one in a marker property of the component.
// True when the property is such a marker (the writer leaves it out).
bool wincal_IsNameMarker(icalproperty *property);
// The kind name to write for a component: the library's, or the name kept
// for an extension component. Null when there is none.
const char *wincal_ComponentName(icalcomponent *component);

// Repairs a freshly parsed tree against the text it was parsed from (LF line
// ends): in every component below the calendar that holds error properties
// the parser made, each unreadable line becomes a kept line and the
// parser's error properties go; every extension component gets its name
// back. X-LIC-ERROR lines that the file itself held stay as they are. Does
// nothing (and costs one scan of the tree) when neither is found.
void wincal_KeepUnreadLines(icalcomponent *parsed, std::string_view text);
