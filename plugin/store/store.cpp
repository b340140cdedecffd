#include "plugin/store/store.h"

#include <optional>
#include <utility>

#include "kavo/kavo.h"
#include "plugin/store/item_index.h"
#include "plugin/store/item_kind.h"
#include "plugin/store/item_uid.h"
#include "plugin/store/property_match.h"
#include "plugin/store/start_keys.h"
#include "common/trace.h"
#include "plugin/text/item_read.h"
#include "plugin/text/tree_free.h"

namespace {

winCal_StoreState g_store;

// The index of the calendar's children and the shared position: an
// iterator over children of any kind, on nothing before the first walk and
// after the end.
ItemIndex g_index;
icalcompiter g_position = {ICAL_ANY_COMPONENT, nullptr};

void PositionAtEnd() { g_position = {ICAL_ANY_COMPONENT, nullptr}; }

// The calendar with its index up to date: a calendar the index does not
// describe yet (a tree adopted, a calendar added to an empty root) is
// indexed now, and the position starts on nothing.
icalcomponent *IndexedCalendar() {
    icalcomponent *calendar = wincal_Calendar();
    if (g_index.Calendar() != calendar) {
        g_index.Build(calendar, &g_store.lines);
        PositionAtEnd();
    }
    return calendar;
}

// Leaves the position on the item found, or at the end without one.
icalcomponent *PositionOn(icalcomponent *item) {
    if (item)
        g_position = g_index.PositionOf(item);
    else
        PositionAtEnd();
    return item;
}

}  // namespace

winCal_StoreState &wincal_Store() { return g_store; }

bool wincal_StoreIsOpen() { return g_store.root != nullptr; }

icalcomponent *wincal_Calendar() { return wincal_CalendarOf(g_store.root); }

icalcomponent *wincal_CalendarOf(icalcomponent *root) {
    if (!root) return nullptr;
    // A separate iterator: the root's own position is nobody's business.
    // The calendar is the first VCALENDAR: libical puts a top-level
    // VTIMEZONE of a damaged file in front of everything, and the children
    // of such a component are not items (the commit writes it whole).
    icalcompiter first = icalcomponent_begin_component(root, ICAL_VCALENDAR_COMPONENT);
    return icalcompiter_deref(&first);
}

void wincal_MarkChanged() {
    if (g_store.root) g_store.changed = true;
}

namespace {

icalcomponent *FirstChildAsHeld() {
    icalcomponent *calendar = IndexedCalendar();
    if (!calendar) return nullptr;
    g_position = icalcomponent_begin_component(calendar, ICAL_ANY_COMPONENT);
    g_position.kind = ICAL_ANY_COMPONENT;  // an empty calendar gives the null iterator
    return icalcompiter_deref(&g_position);
}

icalcomponent *NextChildAsHeld() {
    if (!IndexedCalendar()) return nullptr;
    return icalcompiter_next(&g_position);
}

}  // namespace

icalcomponent *wincal_ReadItem(icalcomponent *item) {
    if (!item || g_store.lines.UnreadCount() == 0) return item;
    if (!wincal_ReadUnreadItem(item, g_store.text, &g_store.lines, &g_store.item_lines) && TRACE_Errors())
        TRACE_Printf(0, "KAVO:  calendar file %s: an item cannot be read from the calendar's text",
                     g_store.path.c_str());
    return item;
}

bool wincal_ItemIsUnread(icalcomponent *item) {
    return item && g_store.lines.UnreadCount() != 0 && g_store.lines.UnreadFacts(item) != nullptr;
}

void wincal_ReadAllItems() {
    icalcomponent *calendar = IndexedCalendar();
    if (!calendar || g_store.lines.UnreadCount() == 0) return;
    // Through an iterator of our own: the shared position stays.
    for (icalcompiter it = icalcomponent_begin_component(calendar, ICAL_ANY_COMPONENT);
         icalcompiter_deref(&it) && g_store.lines.UnreadCount() != 0; icalcompiter_next(&it))
        wincal_ReadItem(icalcompiter_deref(&it));
}

icalcomponent *wincal_FirstChild() { return wincal_ReadItem(FirstChildAsHeld()); }

icalcomponent *wincal_NextChild() { return wincal_ReadItem(NextChildAsHeld()); }

icalcomponent *wincal_CurrentChild() {
    if (!IndexedCalendar()) return nullptr;
    return wincal_ReadItem(icalcompiter_deref(&g_position));
}

icalcomponent *wincal_FirstItemAsHeld(uint8_t mask) {
    icalcomponent *child = FirstChildAsHeld();
    if (!child || wincal_ItemSelected(child, mask)) return child;
    return wincal_NextItemAsHeld(mask);
}

// The index steps over the children without reading them; a position it
// does not know is walked on through the tree.
icalcomponent *wincal_NextItemAsHeld(uint8_t mask) {
    if (!IndexedCalendar()) return nullptr;
    if (const std::optional<ItemIndex::Step> step = g_index.NextItemAfter(g_position.iter, mask)) {
        g_position.iter = step->element;
        return step->child;
    }
    for (icalcomponent *child = NextChildAsHeld(); child; child = NextChildAsHeld())
        if (wincal_ItemSelected(child, mask)) return child;
    return nullptr;
}

namespace {

// How many items a walk reads at once when it meets one not read yet.
constexpr int kItemsReadTogether = 64;

// Reads the item and, when it was not read yet, the unread children after
// it, up to kItemsReadTogether in all: a walk over the items goes on to
// them, and read together their trees lie together in memory.
icalcomponent *ReadWithTheNext(icalcomponent *item) {
    if (!wincal_ItemIsUnread(item)) return item;
    wincal_ReadItem(item);
    icalcompiter next = g_index.PositionOf(item);  // a copy: the shared position stays
    for (int read = 1; read < kItemsReadTogether && g_store.lines.UnreadCount() != 0; ++read) {
        icalcomponent *child = icalcompiter_next(&next);
        if (!child) break;
        wincal_ReadItem(child);
    }
    return item;
}

}  // namespace

icalcomponent *wincal_FirstItem(uint8_t mask) { return ReadWithTheNext(wincal_FirstItemAsHeld(mask)); }

icalcomponent *wincal_NextItem(uint8_t mask) { return ReadWithTheNext(wincal_NextItemAsHeld(mask)); }

const char *wincal_IndexedUid(icalcomponent *item) {
    if (!IndexedCalendar()) return nullptr;
    return g_index.IdentifierOf(item);
}

icalcomponent *wincal_FindItemByUid(const char *id, uint8_t mask) {
    if (!IndexedCalendar()) return nullptr;
    return wincal_ReadItem(PositionOn(g_index.FirstWithUid(id, mask)));
}

icalcomponent *wincal_FindItemBySummaryAndStart(icalcomponent_kind kind, const char *summary,
                                                const wincal_StartKey &start, bool startless_too,
                                                const std::function<bool(icalcomponent *)> &start_matches) {
    if (!IndexedCalendar()) return nullptr;
    if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT) return PositionOn(nullptr);
    // The summaries and starts are taken from the items themselves.
    wincal_ReadAllItems();
    for (icalcomponent *item : g_index.WithSummaryAndStart(kind, summary, start, startless_too))
        if (wincal_PropertyTextEquals(item, "SUMMARY", summary) && start_matches(item)) return PositionOn(item);
    return PositionOn(nullptr);
}

uint32_t wincal_CountItems(uint8_t mask) {
    if (!IndexedCalendar()) return 0;
    PositionAtEnd();
    return g_index.Count(mask);
}

namespace {

// Changes of components that are not (yet) the calendar's items, such as a
// new item being built, are no changes of the calendar.
bool InCalendar(icalcomponent *item) {
    icalcomponent *calendar = IndexedCalendar();
    return calendar && item && icalcomponent_get_parent(item) == calendar;
}

}  // namespace

void wincal_NoteUidGiven(icalcomponent *item) {
    g_store.lines.NoteChanged(item);
    if (!InCalendar(item)) return;
    g_index.NoteUidGiven(item);
    g_store.journal.NoteUidGiven(item, g_store.lines);
}

namespace {

// The journal's note of a new stored hash of an item of the calendar.
void JournalHashStored(icalcomponent *item, const std::string &previous, const std::string &hash) {
    // The index knows the item's UID without a walk over its properties.
    const char *uid = g_index.IdentifierOf(item);
    g_store.journal.NoteHashStored(item, g_store.lines, uid ? uid : wincal_FirstUidText(item), previous, hash);
}

}  // namespace

void wincal_NoteHashStored(icalcomponent *item, const std::string &previous, const std::string &hash) {
    g_store.lines.NoteChanged(item);
    if (InCalendar(item)) JournalHashStored(item, previous, hash);
}

bool wincal_RestampUnreadItem(icalcomponent *item, FileLines::Restamp restamp, const std::string &previous) {
    const std::string hash = restamp.value;
    if (!InCalendar(item) || !g_store.lines.SetRestamp(item, std::move(restamp))) return false;
    JournalHashStored(item, previous, hash);
    wincal_MarkChanged();
    return true;
}

bool wincal_AppendItem(icalcomponent *item) {
    icalcomponent *calendar = IndexedCalendar();
    if (!calendar || !item) return false;
    icalcomponent_add_component(calendar, item);
    if (!g_index.NoteAdded(item)) {
        // Not where libical puts new children: index the tree afresh, the
        // position staying on the child it was on.
        icalcomponent *current = icalcompiter_deref(&g_position);
        g_index.Build(calendar, &g_store.lines);
        g_position = g_index.PositionOf(current);
    }
    g_store.journal.NoteAppended(item, g_store.lines);
    wincal_MarkChanged();
    return true;
}

void wincal_RemoveItem(icalcomponent *item) {
    icalcomponent *calendar = IndexedCalendar();
    if (!calendar || !item) return;
    wincal_ReadItem(item);  // the journal keeps its content
    // A position on the item moves on to the next child, as libical moves
    // its own.
    if (icalcompiter_deref(&g_position) == item) icalcompiter_next(&g_position);
    g_store.journal.NoteRemoving(item, g_store.lines);
    g_index.NoteRemoving(item);
    g_store.lines.ForgetComponent(item);
    wincal_FreeComponentTree(item);
    wincal_MarkChanged();
}

void wincal_StoreAdopt(icalcomponent *root, std::string path, FileLines lines, std::string text) {
    wincal_StoreRelease();
    g_store.root = root;
    g_store.path = std::move(path);
    g_store.lines = std::move(lines);
    g_store.text = std::move(text);
    g_store.changed = false;
    g_store.journal.Clear();
    IndexedCalendar();
}

void wincal_StoreReplaceTree(icalcomponent *root, FileLines lines, std::string text) {
    wincal_FreeComponentTree(g_store.root);
    g_store.root = root;
    g_store.lines = std::move(lines);
    g_store.text = std::move(text);
    g_store.id_cursor = nullptr;
    g_store.record_cursor = nullptr;
    g_index.Build(nullptr);
    PositionAtEnd();
    IndexedCalendar();
}

void wincal_StoreRelease() {
    // The few large blocks of the line memory and of the index go before
    // the tree's many small ones, which the allocator would otherwise sort
    // through once more.
    g_store.lines.Clear();
    g_store.item_lines.Clear();
    g_index.Build(nullptr);
    wincal_FreeComponentTree(g_store.root);
    g_store.root = nullptr;
    std::string().swap(g_store.text);
    g_store.changed = false;
    g_store.path.clear();
    g_store.hash_provider = false;
    g_store.id_cursor = nullptr;
    g_store.record_cursor = nullptr;
    g_store.file_as_read_known = false;
    g_store.journal.Clear();
    PositionAtEnd();
}
