// An index of the calendar's children, kept in step with the tree by the
// store (plugin/store.cpp), so that finding an item by identifier or by
// summary, putting the shared child position on it, and stepping from one
// item to the next with its identifier take no walk over the tree.
//
// For every child it keeps, in one list in calendar order, the child's
// element in libical's child list (an icalcompiter can be set to it
// directly), its kind and, for the items (VEVENT, VTODO), the text of its
// first UID; the items are also kept by a hash of their case-folded first
// UID and by kind, summary and start key, each in calendar order, and
// counted per kind.
// The index only knows what the store tells it: every change to the
// calendar's children, and every first UID given to an item, goes through
// the store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <libical/ical.h>

#include "plugin/store/sealed_orders.h"
#include "plugin/store/start_keys.h"
#include "plugin/text/line_memory.h"

class ItemIndex {
public:
    // The key the items are kept by: a hash of the UID with every byte
    // through tolower, so that identifiers equal without regard to letter
    // case share it. Items whose keys collide are told apart by
    // wincal_UidEquals.
    using UidKey = uint64_t (*)(const char *uid);
    static uint64_t FoldedUidKey(const char *uid);

    explicit ItemIndex(UidKey key = FoldedUidKey) : key_(key) {}

    // Forgets everything, then indexes every child of the calendar (none
    // when it is null). One walk over the children; the first UID of an
    // item is taken from the line memory when it knows it (lines may be
    // null), and for an item the open left unread only from there. The
    // line memory is kept for later builds of the index, and must live as
    // long as the index describes the calendar.
    void Build(icalcomponent *calendar, const FileLines *lines = nullptr);

    // The calendar the index describes, or null.
    icalcomponent *Calendar() const { return calendar_; }

    // The child's element in the calendar's child list, as an iterator over
    // children of any kind; an iterator on nothing when the child is not
    // one of the calendar's.
    icalcompiter PositionOf(icalcomponent *child) const;

    // Takes in a child that icalcomponent_add_component has just added to
    // the calendar. False when its element is not where libical puts it;
    // the caller then rebuilds the index.
    bool NoteAdded(icalcomponent *child);

    // Forgets a child that is about to be removed from the calendar.
    void NoteRemoving(icalcomponent *child);

    // Takes in the first UID that an item has just been given.
    void NoteUidGiven(icalcomponent *item);

    // The first item in calendar order that the kind mask selects and whose
    // first UID equals id without regard to letter case; null when none.
    icalcomponent *FirstWithUid(const char *id, uint8_t mask) const;

    // Where icalcompiter_next, called until it reaches a child that the
    // kind mask selects, leaves an iterator on the element `from`: that
    // child and its element, both null at the end (and for a null from).
    // Nothing when from is no element the index knows.
    struct Step {
        icalcomponent *child;
        pvl_elem element;
    };
    std::optional<Step> NextItemAfter(pvl_elem from, uint8_t mask);

    // The text wincal_GetUid gives for an item of the calendar that has a
    // UID: its first UID's text, "" when that is not text. Null when the
    // item has no UID or is not one of the calendar's items. The text
    // stays valid until the index next changes.
    const char *IdentifierOf(icalcomponent *item) const;

    // The items of the kind whose SUMMARY offers exactly this text for
    // comparison (wincal_PropertyMatchText) and whose start key
    // (one of wincal_ItemStartKeys) is `start`, with the items without DTSTART
    // merged in when startless_too holds; in calendar order. The summaries
    // and starts are indexed at the first call (one walk).
    std::vector<icalcomponent *> WithSummaryAndStart(icalcomponent_kind kind, const char *summary,
                                                     const wincal_StartKey &start, bool startless_too);

    // How many items the kind mask selects.
    uint32_t Count(uint8_t mask) const;

private:
    static constexpr int64_t kNoOrder = INT64_MIN;
    static constexpr uint32_t kNoId = UINT32_MAX;

    // One child, at its place in calendar order: orders increase along the
    // list, the first child's being first_order_. A removed child leaves an
    // empty entry (no child, no element, no kind) until the list is built
    // again.
    struct Entry {
        icalcomponent *child;
        pvl_elem element;       // the child's element in the calendar's list
        int64_t next_same_key;  // order of the next item with the same UID key, or kNoOrder
        uint32_t id_at;         // its identifier in ids_, or kNoId
        uint8_t kinds;          // the kind mask bit that selects it; 0 for no item
        bool keyed;             // its first UID is text: it is kept by UID key
        // id_at points into the line memory's texts of the unread items'
        // UIDs (an item the open left unread), not into ids_.
        bool pooled = false;
    };
    using ItemList = std::vector<icalcomponent *>;  // in calendar order
    struct StartKeyHash {
        size_t operator()(const wincal_StartKey &key) const;
    };
    // The items of one kind and summary, by start key.
    struct SummaryGroup {
        std::unordered_map<wincal_StartKey, ItemList, StartKeyHash> by_start;
        ItemList startless;  // no DTSTART
        ItemList *ListFor(const std::optional<wincal_StartKey> &start);
        bool Empty() const { return by_start.empty() && startless.empty(); }
    };

    void Forget();
    Entry &At(int64_t order) { return entries_[static_cast<size_t>(order - first_order_)]; }
    const Entry &At(int64_t order) const { return entries_[static_cast<size_t>(order - first_order_)]; }
    bool Holds(int64_t order) const {
        return order >= first_order_ && static_cast<uint64_t>(order - first_order_) < entries_.size();
    }
    const Entry *EntryOf(icalcomponent *child) const;
    Entry MakeEntry(icalcomponent *child, pvl_elem element, const FileLines *lines);
    void SetIdentifier(Entry *entry, const char *text);
    const char *KeyText(const Entry &entry) const;
    const char *IdText(const Entry &entry) const;
    void Take(int64_t order);
    void Key(int64_t order);
    void Unkey(int64_t order);
    void TakeSummary(icalcomponent *item);
    void ForgetSummary(icalcomponent *item);
    int64_t OrderOf(icalcomponent *child) const;
    bool Earlier(icalcomponent *a, icalcomponent *b) const;
    void IndexSummaries();
    void InsertInOrder(ItemList *list, icalcomponent *item);

    UidKey key_;
    icalcomponent *calendar_ = nullptr;
    const FileLines *lines_ = nullptr;               // the line memory Build was given
    pvl_elem tail_ = nullptr;                        // element of the last child
    int64_t first_order_ = 0;                        // order of the first entry
    std::vector<Entry> entries_;                     // every child, in calendar order (a time zone added goes in front)
    size_t removed_ = 0;                             // empty entries among them
    mutable int64_t last_step_ = kNoOrder;           // entry of the last NextItemAfter
    mutable int64_t last_found_ = kNoOrder;          // entry EntryOf last found
    std::string ids_;                                // identifiers, each ended by '\0'
    wincal_SealedOrders<icalcomponent *> children_;  // order of each child
    wincal_SealedOrders<uint64_t> by_uid_;           // first item of each UID key
    std::unordered_map<std::string, SummaryGroup> by_summary_;  // key: kind letter + summary
    bool summaries_indexed_ = false;
    uint32_t events_ = 0;
    uint32_t tasks_ = 0;
};
