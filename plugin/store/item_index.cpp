#include "plugin/store/item_index.h"

#include <ctype.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <utility>

#include "kavo/kavo.h"
#include "platform/memory_advice.h"
#include "plugin/store/item_uid.h"
#include "plugin/store/property_match.h"
#include "plugin/store/start_keys.h"
#include "plugin/text/item_memory.h"

namespace {

constexpr const char *kSummaryName = "SUMMARY";

std::string SummaryKey(icalcomponent_kind kind, const char *summary) {
    return std::string(1, kind == ICAL_VEVENT_COMPONENT ? 'E' : 'T') + summary;
}

icalcompiter AtElement(pvl_elem element) {
    icalcompiter at;
    at.kind = ICAL_ANY_COMPONENT;
    at.iter = element;
    return at;
}

uint8_t KindBit(icalcomponent *child) {
    switch (icalcomponent_isa(child)) {
    case ICAL_VEVENT_COMPONENT: return KAVO_KINDS_EVENTS;
    case ICAL_VTODO_COMPONENT: return KAVO_KINDS_TASKS;
    default: return 0;
    }
}

}  // namespace

namespace {

using KeyOrders = std::vector<std::pair<uint64_t, int64_t>>;

// Sorts (key, order) pairs given with their orders rising as std::sort
// sorts them: a radix sort of the keys a byte at a time, which keeps the
// pairs of one key in the order given. Hashes take a comparison sort some
// twenty steps through memory each; this takes eight.
void SortByKey(KeyOrders &pairs) {
    if (pairs.size() < 512) {
        std::sort(pairs.begin(), pairs.end());
        return;
    }
    size_t counts[8][256] = {};
    for (const auto &pair : pairs)
        for (int digit = 0; digit < 8; ++digit) ++counts[digit][(pair.first >> (8 * digit)) & 0xFF];
    KeyOrders other(pairs.size());
    KeyOrders *from = &pairs, *to = &other;
    for (int digit = 0; digit < 8; ++digit) {
        const int shift = 8 * digit;
        size_t *const count = counts[digit];
        if (count[(pairs.front().first >> shift) & 0xFF] == pairs.size()) continue;  // one byte for all
        for (size_t value = 0, at = 0; value < 256; ++value) at += std::exchange(count[value], at);
        for (const auto &pair : *from) (*to)[count[(pair.first >> shift) & 0xFF]++] = pair;
        std::swap(from, to);
    }
    if (from != &pairs) pairs.swap(other);
}

// One step of the key's mixing: a word of folded bytes into the state.
inline uint64_t MixWord(uint64_t state, uint64_t word) {
    state = (state ^ word) * 0x9E3779B97F4A7C15u;
    return state ^ (state >> 29);
}

}  // namespace

// The bytes as strcasecmp compares them, eight to a word, then the words
// mixed: the folding of each byte does not wait for the mixing of the one
// before, as a byte-at-a-time hash makes it.
uint64_t ItemIndex::FoldedUidKey(const char *uid) {
#ifdef __GLIBC__
    // std::tolower's own table for the locale (the one strcasecmp folds
    // by), taken once per text instead of in a call for every byte.
    const int32_t *const lower = *__ctype_tolower_loc();
    auto fold = [lower](unsigned char c) { return static_cast<uint64_t>(static_cast<unsigned char>(lower[c])); };
#else
    auto fold = [](unsigned char c) { return static_cast<uint64_t>(static_cast<unsigned char>(std::tolower(c))); };
#endif
    uint64_t state = 0x243F6A8885A308D3u, word = 0, length = 0;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(uid); *c; ++c, ++length) {
        word |= fold(*c) << (8 * (length % 8));
        if (length % 8 == 7) {
            state = MixWord(state, word);
            word = 0;
        }
    }
    state = MixWord(state, word ^ (length << 56));
    state *= 0xD6E8FEB86659FD93u;
    return state ^ (state >> 32);
}

void ItemIndex::Forget() {
    calendar_ = nullptr;
    tail_ = nullptr;
    first_order_ = 0;
    // Fresh containers: a closed store keeps no memory of the last calendar.
    decltype(entries_)().swap(entries_);
    removed_ = 0;
    last_step_ = kNoOrder;
    last_found_ = kNoOrder;
    decltype(ids_)().swap(ids_);
    children_.Clear();
    by_uid_.Clear();
    decltype(by_summary_)().swap(by_summary_);
    summaries_indexed_ = false;
    events_ = 0;
    tasks_ = 0;
}

// The list first, then the lookups from it: their size is known by then.
void ItemIndex::Build(icalcomponent *calendar, const FileLines *lines) {
    Forget();
    calendar_ = calendar;
    lines_ = calendar ? lines : nullptr;
    if (!calendar) return;
    if (lines) {
        entries_.reserve(lines->EntryCount());  // every child is among them
        // Filled whole, as the lists below: made present at once.
        kavo::platform::Memory_AdviseFill(entries_.data(), entries_.capacity() * sizeof(Entry));
    }
    for (icalcompiter it = icalcomponent_begin_component(calendar, ICAL_ANY_COMPONENT); icalcompiter_deref(&it);
         icalcompiter_next(&it)) {
        entries_.push_back(MakeEntry(icalcompiter_deref(&it), it.iter, lines));
        tail_ = it.iter;
    }
    // The lookups at once: each sorted block made from a list of the entries.
    std::vector<std::pair<icalcomponent *, int64_t>> children;
    KeyOrders keys;
    children.reserve(entries_.size());
    keys.reserve(entries_.size());
    kavo::platform::Memory_AdviseFill(children.data(), children.capacity() * sizeof(children[0]));
    kavo::platform::Memory_AdviseFill(keys.data(), keys.capacity() * sizeof(keys[0]));
    for (int64_t order = 0; order < static_cast<int64_t>(entries_.size()); ++order) {
        Entry &entry = At(order);
        children.emplace_back(entry.child, order);
        if (!entry.kinds) continue;
        ++(entry.kinds == KAVO_KINDS_EVENTS ? events_ : tasks_);
        if (entry.keyed) keys.emplace_back(key_(KeyText(entry)), order);
    }
    children_.Seal(std::move(children));
    // The items of one key chained in calendar order, the first in the block.
    SortByKey(keys);
    size_t unique = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const bool last_of_key = i + 1 == keys.size() || keys[i + 1].first != keys[i].first;
        At(keys[i].second).next_same_key = last_of_key ? kNoOrder : keys[i + 1].second;
        if (i == 0 || keys[i - 1].first != keys[i].first) keys[unique++] = keys[i];
    }
    keys.resize(unique);
    by_uid_.Seal(std::move(keys));
}

icalcompiter ItemIndex::PositionOf(icalcomponent *child) const {
    const Entry *entry = EntryOf(child);
    return AtElement(entry ? entry->element : nullptr);
}

const ItemIndex::Entry *ItemIndex::EntryOf(icalcomponent *child) const {
    if (!child) return nullptr;
    if (last_step_ != kNoOrder && At(last_step_).child == child) return &At(last_step_);
    // A pass over the items asks for them in calendar order: the one after
    // the last found, or that one again.
    for (int64_t order : {last_found_ + 1, last_found_})
        if (last_found_ != kNoOrder && Holds(order) && At(order).child == child) {
            last_found_ = order;
            return &At(order);
        }
    const int64_t *found = children_.Find(child);
    if (!found) return nullptr;
    last_found_ = *found;
    return &At(*found);
}

ItemIndex::Entry ItemIndex::MakeEntry(icalcomponent *child, pvl_elem element, const FileLines *lines) {
    Entry entry{child, element, kNoOrder, kNoId, KindBit(child), false};
    if (!entry.kinds) return entry;
    // An item not read yet: its UID as the open took it from its lines.
    if (const FileLines::UnreadItem *unread = lines && lines->UnreadCount() ? lines->UnreadFacts(child) : nullptr) {
        if (lines->UnreadUid(*unread)) {
            entry.keyed = true;
            entry.pooled = true;
            entry.id_at = unread->uid_at;
        }
        return entry;
    }
    icalproperty *uid = nullptr;
    if (!lines || !lines->KnownFirstUid(child, &uid)) {
        wincal_PrefetchItem(child);  // its UID is a walk over its first properties away
        uid = icalcomponent_get_first_property(child, ICAL_UID_PROPERTY);
    }
    if (uid) {
        const char *text = icalproperty_get_uid(uid);
        entry.keyed = text != nullptr;
        SetIdentifier(&entry, text ? text : "");
    }
    return entry;
}

// An identifier that would not fit the offsets is left to the tree.
void ItemIndex::SetIdentifier(Entry *entry, const char *text) {
    const size_t length = std::strlen(text);
    if (ids_.size() + length + 1 >= kNoId) {
        entry->id_at = kNoId;
        return;
    }
    entry->id_at = static_cast<uint32_t>(ids_.size());
    entry->pooled = false;
    ids_.append(text, length + 1);
}

const char *ItemIndex::IdText(const Entry &entry) const {
    if (entry.id_at == kNoId) return nullptr;
    return entry.pooled ? lines_->UnreadUidText(entry.id_at) : ids_.data() + entry.id_at;
}

const char *ItemIndex::KeyText(const Entry &entry) const {
    const char *text = IdText(entry);
    return text ? text : wincal_FirstUidText(entry.child);
}

void ItemIndex::Take(int64_t order) {
    Entry &entry = At(order);
    children_.Assign(entry.child, order);
    if (!entry.kinds) return;
    ++(entry.kinds == KAVO_KINDS_EVENTS ? events_ : tasks_);
    if (entry.keyed) Key(order);
    if (summaries_indexed_) TakeSummary(entry.child);
}

// The items of one key form a chain through their entries, in calendar
// order, from the one the map names.
void ItemIndex::Key(int64_t order) {
    Entry &entry = At(order);
    auto [first, fresh] = by_uid_.TryEmplace(key_(KeyText(entry)), order);
    if (fresh) {
        entry.next_same_key = kNoOrder;
        return;
    }
    int64_t *link = first;
    while (*link != kNoOrder && *link < order) link = &At(*link).next_same_key;
    entry.next_same_key = *link;
    *link = order;
}

void ItemIndex::Unkey(int64_t order) {
    Entry &entry = At(order);
    const uint64_t key = key_(KeyText(entry));
    int64_t *first = by_uid_.Find(key);
    if (!first) return;
    int64_t *link = first;
    while (*link != kNoOrder && *link != order) link = &At(*link).next_same_key;
    if (*link == order) *link = entry.next_same_key;
    entry.next_same_key = kNoOrder;
    if (*first == kNoOrder) by_uid_.Erase(key);
}

size_t ItemIndex::StartKeyHash::operator()(const wincal_StartKey &key) const {
    size_t hash = 0;
    for (int field : {key.year, key.month, key.day, key.hour, key.minute, key.second})
        hash = hash * 1000003u ^ std::hash<int>()(field);
    return hash;
}

ItemIndex::ItemList *ItemIndex::SummaryGroup::ListFor(const std::optional<wincal_StartKey> &start) {
    return start ? &by_start[*start] : &startless;
}

// The order of a child of the calendar; a child the index does not know
// comes after all it knows.
int64_t ItemIndex::OrderOf(icalcomponent *child) const {
    const int64_t *order = children_.Find(child);
    return order ? *order : INT64_MAX;
}

bool ItemIndex::Earlier(icalcomponent *a, icalcomponent *b) const { return OrderOf(a) < OrderOf(b); }

// An item with a start stands in the list of each of its start keys.
void ItemIndex::TakeSummary(icalcomponent *item) {
    const char *summary = wincal_PropertyMatchText(item, kSummaryName);
    if (!summary) return;
    SummaryGroup &group = by_summary_[SummaryKey(icalcomponent_isa(item), summary)];
    const std::vector<wincal_StartKey> keys = wincal_ItemStartKeys(item);
    if (keys.empty()) InsertInOrder(group.ListFor(std::nullopt), item);
    for (const wincal_StartKey &key : keys) InsertInOrder(group.ListFor(key), item);
}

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
        it = it->second.empty() ? group->second.by_start.erase(it) : std::next(it);
    }
    if (group->second.Empty()) by_summary_.erase(group);
}

// Reading every item's summary costs a little per property, so it waits
// until a search needs it.
void ItemIndex::IndexSummaries() {
    summaries_indexed_ = true;
    for (const Entry &entry : entries_)
        if (entry.kinds) TakeSummary(entry.child);
}

bool ItemIndex::NoteAdded(icalcomponent *child) {
    if (!calendar_ || !child) return false;
    // libical puts a time zone in front of all children and anything else
    // behind the last one.
    const bool time_zone = icalcomponent_isa(child) == ICAL_VTIMEZONE_COMPONENT;
    const bool at_head = time_zone || !tail_;
    icalcompiter at = at_head ? icalcomponent_begin_component(calendar_, ICAL_ANY_COMPONENT) : AtElement(tail_);
    if (!at_head) icalcompiter_next(&at);
    if (icalcompiter_deref(&at) != child) return false;
    if (!time_zone || !tail_) tail_ = at.iter;
    if (time_zone) {
        entries_.insert(entries_.begin(), MakeEntry(child, at.iter, nullptr));
        Take(--first_order_);
    } else {
        entries_.push_back(MakeEntry(child, at.iter, nullptr));
        Take(first_order_ + static_cast<int64_t>(entries_.size()) - 1);
    }
    return true;
}

void ItemIndex::InsertInOrder(ItemList *list, icalcomponent *item) {
    const int64_t order = OrderOf(item);
    auto place = std::upper_bound(list->begin(), list->end(), order,
                                  [this](int64_t wanted, icalcomponent *other) { return wanted < OrderOf(other); });
    list->insert(place, item);
}

void ItemIndex::NoteRemoving(icalcomponent *child) {
    // The entries of removed children are dropped by building the list
    // again once they outnumber the others (the children removed before
    // are out of the tree by now, this one is still in it).
    if (removed_ > 1024 && removed_ > entries_.size() / 2) Build(calendar_, lines_);
    const int64_t *found = children_.Find(child);
    if (!found) return;
    const int64_t order = *found;
    Entry &entry = At(order);
    if (entry.element == tail_) {
        icalcompiter before = AtElement(tail_);
        icalcompiter_prior(&before);
        tail_ = before.iter;
    }
    if (entry.kinds) {
        --(entry.kinds == KAVO_KINDS_EVENTS ? events_ : tasks_);
        if (entry.keyed) Unkey(order);
        if (summaries_indexed_) ForgetSummary(child);
    }
    children_.Erase(child);
    entry = Entry{nullptr, nullptr, kNoOrder, kNoId, 0, false};
    ++removed_;
}

void ItemIndex::NoteUidGiven(icalcomponent *item) {
    const int64_t *found = children_.Find(item);
    if (!found) return;
    const int64_t order = *found;
    Entry &entry = At(order);
    if (!entry.kinds) return;
    icalproperty *uid = icalcomponent_get_first_property(item, ICAL_UID_PROPERTY);
    if (!uid) return;
    const char *text = icalproperty_get_uid(uid);
    const char *known = IdText(entry);
    if (known && std::strcmp(known, text ? text : "") == 0) {
        if (!text || entry.keyed) return;
    } else {
        if (entry.keyed) Unkey(order);
        entry.keyed = false;
        SetIdentifier(&entry, text ? text : "");
    }
    if (text && !entry.keyed) {
        entry.keyed = true;
        Key(order);
    }
}

icalcomponent *ItemIndex::FirstWithUid(const char *id, uint8_t mask) const {
    if (!id) return nullptr;
    const int64_t *found = by_uid_.Find(key_(id));
    if (!found) return nullptr;
    for (int64_t order = *found; order != kNoOrder; order = At(order).next_same_key) {
        const Entry &entry = At(order);
        // The index's own text of the UID: an item not read yet has none in the tree.
        if ((entry.kinds & mask) && entry.keyed && strcasecmp(KeyText(entry), id) == 0) return entry.child;
    }
    return nullptr;
}

std::optional<ItemIndex::Step> ItemIndex::NextItemAfter(pvl_elem from, uint8_t mask) {
    if (!from) return Step{nullptr, nullptr};
    int64_t order = kNoOrder;
    // An enumeration asks for the entry after the one it was last given.
    if (last_step_ != kNoOrder && At(last_step_).element == from) {
        order = last_step_;
    } else {
        icalcompiter at = AtElement(from);
        const int64_t *found = children_.Find(icalcompiter_deref(&at));
        if (!found || At(*found).element != from) return std::nullopt;
        order = *found;
    }
    for (auto it = entries_.begin() + (order - first_order_ + 1); it != entries_.end(); ++it)
        if (it->kinds & mask) {
            last_step_ = first_order_ + (it - entries_.begin());
            return Step{it->child, it->element};
        }
    return Step{nullptr, nullptr};
}

const char *ItemIndex::IdentifierOf(icalcomponent *item) const {
    const Entry *entry = EntryOf(item);
    return entry ? IdText(*entry) : nullptr;
}

std::vector<icalcomponent *> ItemIndex::WithSummaryAndStart(icalcomponent_kind kind, const char *summary,
                                                            const wincal_StartKey &start, bool startless_too) {
    if (!summaries_indexed_) IndexSummaries();
    auto group = by_summary_.find(SummaryKey(kind, summary ? summary : ""));
    if (group == by_summary_.end()) return {};
    static const ItemList kNone;
    auto started = group->second.by_start.find(start);
    const ItemList &with_start = started != group->second.by_start.end() ? started->second : kNone;
    const ItemList &without = startless_too ? group->second.startless : kNone;
    ItemList merged;
    merged.reserve(with_start.size() + without.size());
    std::merge(with_start.begin(), with_start.end(), without.begin(), without.end(), std::back_inserter(merged),
               [this](icalcomponent *a, icalcomponent *b) { return Earlier(a, b); });
    return merged;
}

uint32_t ItemIndex::Count(uint8_t mask) const {
    return ((mask & KAVO_KINDS_EVENTS) ? events_ : 0) + ((mask & KAVO_KINDS_TASKS) ? tasks_ : 0);
}
