/*
 * Answers lookups by identifier, by summary and start, and by kind count from maps that mirror a
 * calendar's children. Each child gets an order number that rises in calendar order, and the lists
 * are sorted by it, so results come out as a walk would meet them. A build fills the maps, and
 * later additions and removals adjust them; a removal must be told while the child is still in the
 * calendar. The summary map stays empty until the first search needs it.
 */
#include "plugin/item_index.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "kavo/kavo.h"
#include "plugin/item_facts.h"

namespace {

constexpr const char *kSummaryName = "SUMMARY";

// Identifiers compare like strcasecmp: byte by byte through tolower.
std::string FoldedUid(const char *uid) {
    std::string folded(uid);
    // The cast matters: tolower is undefined for a negative char, which a UTF-8 byte can be.
    for (char &c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// The kind letter keeps an event and a task of equal summary apart: "Lunch" gives "ELunch" or
// "TLunch".
std::string SummaryKey(icalcomponent_kind kind, const char *summary) {
    return std::string(1, kind == ICAL_VEVENT_COMPONENT ? 'E' : 'T') + summary;
}

bool IsItem(icalcomponent *child) {
    return wincal_ItemSelected(child, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS);
}

icalcompiter AtElement(pvl_elem element) {
    icalcompiter at;
    at.kind = ICAL_ANY_COMPONENT;
    at.iter = element;
    return at;
}

}  // namespace

void ItemIndex::Forget() {
    calendar_ = nullptr;
    tail_ = nullptr;
    // The first append thus gets order 0, and a first time zone put in front gets -1.
    first_order_ = 0;
    last_order_ = -1;
    children_.clear();
    by_uid_.clear();
    by_summary_.clear();
    summaries_indexed_ = false;
    events_ = 0;
    tasks_ = 0;
}

void ItemIndex::Build(icalcomponent *calendar) {
    Forget();
    calendar_ = calendar;
    if (!calendar) return;
    for (icalcompiter it = icalcomponent_begin_component(calendar, ICAL_ANY_COMPONENT);
         icalcompiter_deref(&it); icalcompiter_next(&it)) {
        Take(icalcompiter_deref(&it), it.iter, ++last_order_);
        tail_ = it.iter;
    }
}

icalcompiter ItemIndex::PositionOf(icalcomponent *child) const {
    auto found = children_.find(child);
    return AtElement(found != children_.end() ? found->second.element : nullptr);
}

void ItemIndex::Take(icalcomponent *child, pvl_elem element, int64_t order) {
    // This entry comes first because InsertInOrder looks up the item's order in it.
    children_[child] = Child{element, order};
    if (!IsItem(child)) return;
    icalcomponent_kind kind = icalcomponent_isa(child);
    ++(kind == ICAL_VEVENT_COMPONENT ? events_ : tasks_);
    if (const char *uid = wincal_FirstUidText(child)) InsertInOrder(&by_uid_[FoldedUid(uid)], child);
    if (summaries_indexed_) TakeSummary(child);
}

size_t ItemIndex::StartKeyHash::operator()(const wincal_StartKey &key) const {
    size_t hash = 0;
    // Multiplying before each xor makes the position of a field count, so 3 April and 4 March
    // normally land apart.
    for (int field : {key.year, key.month, key.day, key.hour, key.minute, key.second})
        hash = hash * 1000003u ^ std::hash<int>()(field);
    return hash;
}

ItemIndex::ItemList *ItemIndex::SummaryGroup::ListFor(const std::optional<wincal_StartKey> &start) {
    return start ? &by_start[*start] : &startless;
}

bool ItemIndex::Earlier(icalcomponent *a, icalcomponent *b) const {
    return children_.at(a).order < children_.at(b).order;
}

// An item with a start stands in the list of each of its start keys.
void ItemIndex::TakeSummary(icalcomponent *item) {
    const char *summary = wincal_PropertyMatchText(item, kSummaryName);
    if (!summary) return;
    SummaryGroup &group = by_summary_[SummaryKey(icalcomponent_isa(item), summary)];
    const std::vector<wincal_StartKey> keys = wincal_ItemStartKeys(item);
    if (keys.empty()) InsertInOrder(group.ListFor(std::nullopt), item);
    for (const wincal_StartKey &key : keys) InsertInOrder(group.ListFor(key), item);
}

// The item's group is found through its present summary, so the call must come before that summary
// changes.
void ItemIndex::ForgetSummary(icalcomponent *item) {
    const char *summary = wincal_PropertyMatchText(item, kSummaryName);
    if (!summary) return;
    auto group = by_summary_.find(SummaryKey(icalcomponent_isa(item), summary));
    if (group == by_summary_.end()) return;
    // Out of every list of the group: a start key read as local time may
    // differ from the one the item was filed under (the zone changed), and
    // no list may keep an item that is about to go.
    auto forget = [item](ItemList &list) { list.erase(std::remove(list.begin(), list.end(), item), list.end()); };
    forget(group->second.startless);
    for (auto it = group->second.by_start.begin(); it != group->second.by_start.end();) {
        forget(it->second);
        // Emptied lists go too, or Empty would not hold for a group that has lost its last item.
        it = it->second.empty() ? group->second.by_start.erase(it) : std::next(it);
    }
    if (group->second.Empty()) by_summary_.erase(group);
}

// Reading every item's summary costs a little per property, so it waits
// until a search needs it.
void ItemIndex::IndexSummaries() {
    // Set even without a calendar; from here on Take files each new item's summary itself.
    summaries_indexed_ = true;
    if (!calendar_) return;
    for (icalcompiter it = icalcomponent_begin_component(calendar_, ICAL_ANY_COMPONENT);
         icalcompiter_deref(&it); icalcompiter_next(&it))
        if (IsItem(icalcompiter_deref(&it))) TakeSummary(icalcompiter_deref(&it));
}

bool ItemIndex::NoteAdded(icalcomponent *child) {
    if (!calendar_ || !child) return false;
    // libical puts a time zone in front of all children and anything else
    // behind the last one.
    const bool time_zone = icalcomponent_isa(child) == ICAL_VTIMEZONE_COMPONENT;
    const bool at_head = time_zone || !tail_;
    icalcompiter at = at_head ? icalcomponent_begin_component(calendar_, ICAL_ANY_COMPONENT)
                              : AtElement(tail_);
    if (!at_head) icalcompiter_next(&at);
    // Nothing has been altered yet, so a refusal leaves the index as it was.
    if (icalcompiter_deref(&at) != child) return false;
    // A time zone in front leaves the last child as it is, unless it is the only one.
    if (!time_zone || !tail_) tail_ = at.iter;
    // With orders 0, 1 and 2 in use, an event gets 3 and a time zone -1; no other child is
    // renumbered.
    Take(child, at.iter, time_zone ? --first_order_ : ++last_order_);
    return true;
}

// Binary search by order: 3 goes between 2 and 5. A newly added item lands at the end, but one
// that gets its UID late can belong in the middle.
void ItemIndex::InsertInOrder(ItemList *list, icalcomponent *item) {
    const int64_t order = children_.at(item).order;
    auto place = std::upper_bound(list->begin(), list->end(), order,
                                  [this](int64_t wanted, icalcomponent *other) {
                                      return wanted < children_.at(other).order;
                                  });
    list->insert(place, item);
}

void ItemIndex::RemoveFrom(std::unordered_map<std::string, ItemList> *lists, const std::string &key,
                           icalcomponent *item) {
    auto found = lists->find(key);
    if (found == lists->end()) return;
    ItemList &list = found->second;
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    if (list.empty()) lists->erase(found);
}

void ItemIndex::NoteRemoving(icalcomponent *child) {
    auto found = children_.find(child);
    if (found == children_.end()) return;
    // The element before becomes the tail, or null when the only child goes. Order numbers are not
    // taken back, so a gap may remain; only their sequence matters.
    if (found->second.element == tail_) {
        icalcompiter before = AtElement(tail_);
        icalcompiter_prior(&before);
        tail_ = before.iter;
    }
    if (IsItem(child)) {
        icalcomponent_kind kind = icalcomponent_isa(child);
        --(kind == ICAL_VEVENT_COMPONENT ? events_ : tasks_);
        if (const char *uid = wincal_FirstUidText(child)) RemoveFrom(&by_uid_, FoldedUid(uid), child);
        if (summaries_indexed_) ForgetSummary(child);
    }
    children_.erase(found);
}

// An item without a UID stood in no identifier list, so there is no old entry to move. The search
// keeps a repeated call from listing it twice.
void ItemIndex::NoteUidGiven(icalcomponent *item) {
    if (!children_.count(item) || !IsItem(item)) return;
    const char *uid = wincal_FirstUidText(item);
    if (!uid) return;
    ItemList &list = by_uid_[FoldedUid(uid)];
    if (std::find(list.begin(), list.end(), item) == list.end()) InsertInOrder(&list, item);
}

icalcomponent *ItemIndex::FirstWithUid(const char *id, uint8_t mask) const {
    if (!id) return nullptr;
    auto found = by_uid_.find(FoldedUid(id));
    if (found == by_uid_.end()) return nullptr;
    // An event and a task can share an identifier, so the first in the list may not suit the mask.
    for (icalcomponent *item : found->second)
        if (wincal_ItemSelected(item, mask) && wincal_UidEquals(item, id)) return item;
    return nullptr;
}

std::vector<icalcomponent *> ItemIndex::WithSummaryAndStart(icalcomponent_kind kind, const char *summary,
                                                          const wincal_StartKey &start, bool startless_too) {
    if (!summaries_indexed_) IndexSummaries();
    // A null summary searches like an empty one.
    auto group = by_summary_.find(SummaryKey(kind, summary ? summary : ""));
    if (group == by_summary_.end()) return {};
    static const ItemList kNone;
    auto started = group->second.by_start.find(start);
    const ItemList &with_start = started != group->second.by_start.end() ? started->second : kNone;
    const ItemList &without = startless_too ? group->second.startless : kNone;
    ItemList merged;
    merged.reserve(with_start.size() + without.size());
    // Both lists are sorted already, so one pass keeps calendar order: orders 1 and 4 with the
    // start and 2 without give 1, 2, 4.
    std::merge(with_start.begin(), with_start.end(), without.begin(), without.end(), std::back_inserter(merged),
               [this](icalcomponent *a, icalcomponent *b) { return Earlier(a, b); });
    return merged;
}

// With both kinds in the mask, 3 events and 2 tasks give 5; no list is walked.
uint32_t ItemIndex::Count(uint8_t mask) const {
    return ((mask & KAVO_KINDS_EVENTS) ? events_ : 0) + ((mask & KAVO_KINDS_TASKS) ? tasks_ : 0);
}
