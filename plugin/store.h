// The open store: the calendar tree read from the calendar file, its changed
// mark, the enumeration cursors, and the one shared child position of the
// calendar that every walk over the items moves.
//
// The tree: an XROOT component whose first child is the calendar (a
// VCALENDAR); the calendar's VEVENT and VTODO children are the items.
// All walks over the calendar's children go through the functions below, so
// the position they share (libical's child iterator of the calendar) is
// moved in one place only.
#pragma once

#include <cstdint>
#include <string>

#include <libical/ical.h>

// Process-wide; one calendar store per process.
struct winCal_StoreState {
    icalcomponent *root = nullptr;        // XROOT owning the whole tree; null when closed
    bool changed = false;                 // the tree differs from the file
    std::string path;                     // the calendar file
    bool hash_provider = false;           // SHA-1 is available for content hashes
    icalcomponent *id_cursor = nullptr;   // calendar of the identifier enumeration under way
    icalcomponent *record_cursor = nullptr;  // calendar of the record enumeration under way
};

// The one open-store state.
winCal_StoreState &wincal_Store();

// True while a calendar is held (between a successful open and the close).
bool wincal_StoreIsOpen();

// The calendar: the first child of the root, or null when closed or empty.
icalcomponent *wincal_Calendar();

// Marks the tree changed, so that the next commit writes the file.
void wincal_MarkChanged();

// ---- The shared child position --------------------------------------------
// Each function moves the calendar's one child position exactly as the walk
// it names would; each returns null when there is no calendar or no more
// matching child.

// First / next child of the calendar of any kind.
icalcomponent *wincal_FirstChild();
icalcomponent *wincal_NextChild();

// The child the shared position is on now, or null.
icalcomponent *wincal_CurrentChild();

// First / next item that the kind mask selects (KAVO_KINDS_EVENTS,
// KAVO_KINDS_TASKS), walking on from the start or from the current position.
icalcomponent *wincal_FirstItem(uint8_t mask);
icalcomponent *wincal_NextItem(uint8_t mask);

// Walks from the first child and stops on the first item of any kind whose
// first UID equals id without regard to letter case; the shared position
// then stays on that item. Without a match the walk runs to the end. Items
// without a UID never match and get none from this walk.
icalcomponent *wincal_FindItemByUid(const char *id);

// Appends an item to the calendar and marks the tree changed. The calendar
// takes ownership. False when there is no calendar (the item is then
// still the caller's).
bool wincal_AppendItem(icalcomponent *item);

// Removes an item from the calendar, frees it and marks the tree changed.
// When the shared position is on that item it moves to the next child.
void wincal_RemoveItem(icalcomponent *item);

// Hands the tree over to the store (it takes ownership of root) / releases
// everything the store holds. Used by opening and closing.
void wincal_StoreAdopt(icalcomponent *root, std::string path);
void wincal_StoreRelease();
