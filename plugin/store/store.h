// The open store: the calendar tree read from the calendar file, its changed
// mark, the enumeration cursors, and the one shared child position of the
// calendar that every walk over the items moves.
//
// The tree: an XROOT component whose first VCALENDAR child is the calendar;
// the calendar's VEVENT and VTODO children are the items. An item the open
// left unread (plugin/text/calendar_scan.h) stands in the calendar as an
// empty component of its kind until it is read: every function below that
// hands out an item reads it first, but the ones named "as held".
// All walks over the calendar's children, and every change to them, go
// through the functions below. The position they share is the store's own
// iterator over the calendar's children (libical's internal one is not
// used), and an index kept in step with the tree (plugin/store/item_index.h) lets
// the lookups put it on the item found without walking.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <libical/ical.h>

#include "kavo/kavo.h"
#include "platform/file_fingerprint.h"
#include "plugin/store/session_journal.h"
#include "plugin/store/start_keys.h"
#include "plugin/text/line_memory.h"

// Process-wide; one calendar store per process.
struct winCal_StoreState {
    icalcomponent *root = nullptr;           // XROOT owning the whole tree; null when closed
    bool changed = false;                    // the tree differs from the file
    std::string path;                        // the calendar file
    bool hash_provider = false;              // SHA-1 is available for content hashes
    icalcomponent *id_cursor = nullptr;      // calendar of the identifier enumeration under way
    icalcomponent *record_cursor = nullptr;  // calendar of the record enumeration under way
    FileLines lines;                         // what the open remembers of the file's lines
    // The file's text that the places of the line memory point into (LF
    // line ends), as read or as the last commit wrote it: the unread items
    // are read from it.
    std::string text;
    FileLines item_lines;  // room for reading one unread item's lines
    // The calendar file as the tree was read from it, or as the last commit
    // wrote it: a commit that finds another file there merges instead of
    // writing over it.
    kavo::platform::FileFingerprint file_as_read;
    bool file_as_read_known = false;
    wincal_SessionJournal journal;  // the changes of the items since then, in order
};

// The one open-store state.
winCal_StoreState &wincal_Store();

// True while a calendar is held (between a successful open and the close).
bool wincal_StoreIsOpen();

// The calendar: the first VCALENDAR child of the root, or null when closed
// or when there is none.
icalcomponent *wincal_Calendar();

// The calendar of any tree: the first VCALENDAR child of root, or null.
icalcomponent *wincal_CalendarOf(icalcomponent *root);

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
// The same walk, the items as held: one not read yet stays unread.
icalcomponent *wincal_FirstItemAsHeld(uint8_t mask);
icalcomponent *wincal_NextItemAsHeld(uint8_t mask);

// Reads the item when the open left it unread; returns it. An item whose
// text cannot be read stays empty (and is written as the file holds it).
icalcomponent *wincal_ReadItem(icalcomponent *item);
// Whether the item is not read yet.
bool wincal_ItemIsUnread(icalcomponent *item);
// Reads every item not read yet.
void wincal_ReadAllItems();

// The identifier the index holds for an item of the calendar: what
// wincal_GetUid gives when the item has a UID; null when it has none or is
// not one of the calendar's items. Valid until the calendar next changes.
const char *wincal_IndexedUid(icalcomponent *item);

// The first item that the kind mask selects whose first UID equals id
// without regard to letter case, in calendar order; the shared position
// then stays on that item, as a walk from the first child that stops there
// would leave it. Without a match the position goes to the end. Items
// without a UID never match and get none from this lookup.
icalcomponent *wincal_FindItemByUid(const char *id, uint8_t mask = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS);

// The first item of the kind (VEVENT or VTODO), in calendar order, whose
// SUMMARY equals summary under wincal_PropertyTextEquals and for which
// start_matches holds. Only items whose start key is `start` are tried,
// and with startless_too the items without DTSTART as well, so
// start_matches must fail for every other item. The shared position is
// left as by FindItemByUid.
icalcomponent *wincal_FindItemBySummaryAndStart(icalcomponent_kind kind, const char *summary,
                                                const wincal_StartKey &start, bool startless_too,
                                                const std::function<bool(icalcomponent *)> &start_matches);

// How many items the kind mask selects. Counting walks to the end: the
// shared position goes there.
uint32_t wincal_CountItems(uint8_t mask);

// Tells the store that an item has just been given its first UID, so that
// lookups find it by that identifier (and the commit writes it anew).
void wincal_NoteUidGiven(icalcomponent *item);

// Tells the store that an item's stored content hash has just become hash
// (previous: the one it held, empty when none), and the commit must write
// it anew.
void wincal_NoteHashStored(icalcomponent *item, const std::string &previous, const std::string &hash);

// Gives an unread item of the calendar a new stored hash in its text
// (FileLines::Restamp) instead of its tree, which the commit writes as it
// would write the item read and stamped; previous is the hash it held.
// False when the item or its text cannot take it.
bool wincal_RestampUnreadItem(icalcomponent *item, FileLines::Restamp restamp, const std::string &previous);

// Appends an item to the calendar and marks the tree changed. The calendar
// takes ownership. False when there is no calendar (the item is then
// still the caller's).
bool wincal_AppendItem(icalcomponent *item);

// Removes an item from the calendar, frees it (and forgets its lines) and
// marks the tree changed.
// When the shared position is on that item it moves to the next child.
void wincal_RemoveItem(icalcomponent *item);

// Hands the tree over to the store (it takes ownership of root), with the
// line memory of the file it was read from / releases everything the store
// holds. Used by opening and closing.
void wincal_StoreAdopt(icalcomponent *root, std::string path, FileLines lines = {}, std::string text = {});
void wincal_StoreRelease();

// Puts another tree, with the line memory of the file it was read from, in
// the place of the store's (it takes ownership of root and frees the old
// one), as a commit that merges the file does: the path, the hash provider,
// the changed mark and the journal stay; the enumerations under way end and
// the shared position goes to the end.
void wincal_StoreReplaceTree(icalcomponent *root, FileLines lines, std::string text);
