// An index of the calendar's children, kept in step with the tree by the
// store (plugin/store.cpp), so that finding an item by identifier or by
// summary, and putting the shared child position on it, take no walk.
//
// For every child it keeps the child's element in libical's child list (an
// icalcompiter can be set to it directly) and its place in calendar order;
// for the items (VEVENT, VTODO) it keeps them by case-folded first UID and
// by kind, summary and start key, each list in calendar order, and a count
// per kind.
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

#include "plugin/item_facts.h"

class ItemIndex {
public:
    // Forgets everything, then indexes every child of the calendar (none
    // when it is null). One walk over the children.
    void Build(icalcomponent *calendar);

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
    struct Child {
        pvl_elem element;  // the child's element in the calendar's list
        int64_t order;     // increases in calendar order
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
    void Take(icalcomponent *child, pvl_elem element, int64_t order);
    void TakeSummary(icalcomponent *item);
    void ForgetSummary(icalcomponent *item);
    bool Earlier(icalcomponent *a, icalcomponent *b) const;
    void IndexSummaries();
    void InsertInOrder(ItemList *list, icalcomponent *item);
    void RemoveFrom(std::unordered_map<std::string, ItemList> *lists, const std::string &key,
                    icalcomponent *item);

    icalcomponent *calendar_ = nullptr;
    pvl_elem tail_ = nullptr;  // element of the last child
    int64_t first_order_ = 0;  // order of the first child
    int64_t last_order_ = -1;  // order of the last child
    std::unordered_map<icalcomponent *, Child> children_;
    std::unordered_map<std::string, ItemList> by_uid_;      // key: folded first UID
    std::unordered_map<std::string, SummaryGroup> by_summary_;  // key: kind letter + summary
    bool summaries_indexed_ = false;
    uint32_t events_ = 0;
    uint32_t tasks_ = 0;
};
