// The text form of the calendar file and its commit.
#pragma once

#include <string>

#include <libical/ical.h>

#include "plugin/store.h"

// Serialised form of a component, "\n" line ends: a VCALENDAR gives only
// its children's forms; any other component its BEGIN line, its properties
// as libical serialises them, its children and its END line. Lines of the
// open calendar's file that became no property stand in their place,
// unfolded. (What the content hash covers below an item.)
std::string winCal_ComponentFileText(icalcomponent *component);

// Writes the store's tree to its calendar file when it is marked changed:
// the fixed header, every child of the root, the fixed footer, CR LF on
// disk. What the plug-in did not change is written as the file held it,
// when the file still holds what the open read; the rest as libical
// serialises it. The old file is replaced atomically, so a failed commit
// leaves it byte for byte and keeps the changed mark. 0 on success, 1 on
// failure.
int winCal_CommitCalendar(winCal_StoreState &state);
