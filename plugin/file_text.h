// The text form of the calendar file and its commit.
#pragma once

#include <functional>
#include <string>

#include <libical/ical.h>

#include "platform/file_fingerprint.h"
#include "plugin/store.h"

// File form of a component, "\n" line ends: a VCALENDAR gives only its
// children's forms; any other component its BEGIN line, its properties, its
// children and its END line.
std::string winCal_ComponentFileText(icalcomponent *component);

// The file form of a whole calendar file holding the children of calendar:
// the fixed header, their forms, the fixed footer.
std::string winCal_CalendarFileText(icalcomponent *calendar);

// What a caller of the commit may ask for: a last look at the calendar file
// once the new bytes are complete on disk, just before they replace it
// (false leaves the file as it is and fails the commit), and the
// fingerprint of the file written.
struct wincal_CommitGuard {
    std::function<bool()> before_replace;
    kavo::platform::FileFingerprint written;  // set by a commit that wrote the file
    bool fingerprinted = false;  // written holds it
};

// Writes the store's tree to its calendar file when it is marked changed:
// the fixed header, every child of the root, the fixed footer, CR LF on
// disk. The old file is replaced atomically, so a failed commit leaves it
// byte for byte and keeps the changed mark. 0 on success, 1 on failure.
int winCal_CommitCalendar(winCal_StoreState &state, wincal_CommitGuard *guard = nullptr);
