/*
 * Keeps the one open calendar tree and its state, and offers the walks and edits on it. The
 * calendar is the first component under the root, and the walks share the single child position
 * libical keeps in it, so starting one walk moves any other. Edits mark the state as changed, and
 * adopting or releasing a tree resets that mark.
 */
#include "plugin/store.h"

#include <utility>

#include "kavo/kavo.h"
#include "plugin/identity.h"

namespace {

winCal_StoreState g_store;

}  // namespace

winCal_StoreState &wincal_Store() { return g_store; }

// The root pointer alone tells whether the store is open; release sets it back to null.
bool wincal_StoreIsOpen() { return g_store.root != nullptr; }

icalcomponent *wincal_Calendar() {
    if (!g_store.root) return nullptr;
    // A separate iterator: the root's own position is nobody's business, and
    // the calendar's shared position must not move here.
    icalcompiter first = icalcomponent_begin_component(g_store.root, ICAL_ANY_COMPONENT);
    return icalcompiter_deref(&first);
}

void wincal_MarkChanged() {
    if (g_store.root) g_store.changed = true;
}

icalcomponent *wincal_FirstChild() {
    icalcomponent *calendar = wincal_Calendar();
    return calendar ? icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT) : nullptr;
}

icalcomponent *wincal_NextChild() {
    icalcomponent *calendar = wincal_Calendar();
    return calendar ? icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT) : nullptr;
}

// Reads the shared position without moving it.
icalcomponent *wincal_CurrentChild() {
    icalcomponent *calendar = wincal_Calendar();
    return calendar ? icalcomponent_get_current_component(calendar) : nullptr;
}

icalcomponent *wincal_FirstItem(uint8_t mask) {
    for (icalcomponent *child = wincal_FirstChild(); child; child = wincal_NextChild())
        if (wincal_ItemSelected(child, mask)) return child;
    return nullptr;
}

// Goes on from wherever the shared position stands, so a search by identifier in between changes
// which item comes next.
icalcomponent *wincal_NextItem(uint8_t mask) {
    for (icalcomponent *child = wincal_NextChild(); child; child = wincal_NextChild())
        if (wincal_ItemSelected(child, mask)) return child;
    return nullptr;
}

// The first match in calendar order wins when identifiers repeat. The shared position stays on the
// item found, or at the end when there is none.
icalcomponent *wincal_FindItemByUid(const char *id) {
    for (icalcomponent *child = wincal_FirstChild(); child; child = wincal_NextChild())
        if (wincal_ItemSelected(child, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS) &&
            wincal_UidEquals(child, id))
            return child;
    return nullptr;
}

// On true the calendar owns the item; on false it still belongs to the caller.
bool wincal_AppendItem(icalcomponent *item) {
    icalcomponent *calendar = wincal_Calendar();
    if (!calendar || !item) return false;
    icalcomponent_add_component(calendar, item);
    wincal_MarkChanged();
    return true;
}

void wincal_RemoveItem(icalcomponent *item) {
    icalcomponent *calendar = wincal_Calendar();
    if (!calendar || !item) return;
    // libical moves the calendar's position on when it stands on item.
    icalcomponent_remove_component(calendar, item);
    // Removing only detaches the item, so it has to be freed here; the caller's pointer is invalid
    // afterwards.
    icalcomponent_free(item);
    wincal_MarkChanged();
}

// Takes ownership of root and frees the tree held before, so root must not be that same tree.
void wincal_StoreAdopt(icalcomponent *root, std::string path) {
    wincal_StoreRelease();
    g_store.root = root;
    g_store.path = std::move(path);
    g_store.changed = false;
}

// Frees the tree without saving it, so changes to be kept must be committed first. The cursors are
// cleared because the calendar they were set on goes with the tree.
void wincal_StoreRelease() {
    if (g_store.root) icalcomponent_free(g_store.root);
    g_store.root = nullptr;
    g_store.changed = false;
    g_store.path.clear();
    g_store.hash_provider = false;
    g_store.id_cursor = nullptr;
    g_store.record_cursor = nullptr;
}
