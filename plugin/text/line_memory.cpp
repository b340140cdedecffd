/*
 * Ties each component of the tree to its range of the file text and to its runs of property lines
 * and kept texts, all held in flat lists that refer to one another by index. While the file is
 * read, lines gather at the ends of the lists until AddComponent closes them into runs; Done then
 * sorts the address lookup that Entry searches for nearly every later call. Edits pass through
 * NoteChanged and the Forget methods, which clear flags and null pointers but never erase an
 * entry, so indices stay good. After a commit, Repoint moves the surviving places to the text just
 * written.
 */
#include "plugin/text/line_memory.h"

#include <strings.h>

#include <algorithm>
#include <utility>

#include "plugin/text/content_line.h"
#include "plugin/text/stamp_line.h"

void FileLines::Clear() {
    // Released, not only emptied: a closed store holds nothing.
    *this = FileLines();
}

// last_found_ keeps its old value here, which does no harm: Entry checks it against the size of
// the list and compares the component found there before using it.
void FileLines::Empty() {
    properties_.clear();
    kept_.clear();
    components_.clear();
    lookup_.clear();
    late_lookup_.clear();
    unread_.clear();
    restamps_.clear();
    unread_uids_.clear();
    unread_count_ = 0;
    extension_names_.clear();
    pending_properties_ = 0;
    pending_kept_ = 0;
    source_digest_ = 0;
    has_source_ = false;
}

void FileLines::AddPropertyLine(icalproperty *property, Span line) { properties_.push_back({property, line}); }

void FileLines::AddKept(uint32_t place, bool component, std::string text) {
    kept_.push_back({place, component, std::move(text)});
}

// The runs are whatever was added since the previous call, whichever component that was for, so a
// parent's lines must not be added until its children's entries are in. With 12 property lines
// listed and 9 already taken, this component gets first_property 9 and property_count 3, and the
// next run starts at 12.
void FileLines::AddComponent(icalcomponent *component, uint32_t begin, uint32_t end, bool verbatim,
                             uint32_t first_entry) {
    Component entry{};
    entry.component = component;
    entry.begin = begin;
    entry.end = end;
    entry.verbatim = verbatim;
    entry.first_property = pending_properties_;
    entry.property_count = static_cast<uint32_t>(properties_.size()) - pending_properties_;
    entry.first_kept = pending_kept_;
    entry.kept_count = static_cast<uint32_t>(kept_.size()) - pending_kept_;
    // Counted before this entry is pushed, so it covers just the entries inside the component and
    // not the component itself.
    entry.descendants = EntryCount() - first_entry;
    pending_properties_ = static_cast<uint32_t>(properties_.size());
    pending_kept_ = static_cast<uint32_t>(kept_.size());
    components_.push_back(entry);
}

void FileLines::AddUnreadItem(icalcomponent *item, uint32_t begin, uint32_t end, uint32_t inside, UnreadItem facts) {
    const uint32_t first_entry = EntryCount();
    // These placeholders have a null component, so Done leaves them out of the lookup. They hold
    // the indices that TakeReadItem fills later without shifting any other entry. Property lines
    // or kept texts still pending at this point would go to the first entry added here.
    for (uint32_t i = 0; i < inside; ++i) AddComponent(nullptr, begin, begin, false, EntryCount());
    AddComponent(item, begin, end, /*verbatim=*/true, first_entry);
    components_.back().unread = static_cast<uint32_t>(unread_.size());
    unread_.push_back(facts);
    ++unread_count_;
}

// The pointer leads into unread_, so it must not be held across an AddUnreadItem, which may move
// that list.
const FileLines::UnreadItem *FileLines::UnreadFacts(icalcomponent *item) const {
    const Component *entry = Find(item);
    return entry && entry->unread != kNotUnread ? &unread_[entry->unread] : nullptr;
}

// Appends the item's lines and texts to the ends of the lists, then overwrites the reserved
// entries in place. An item with one alarm has descendants 1, so item_lines must hold 3 entries:
// alarm, item and root. If the item's entry is at index 7, the alarm goes to 6 and the item to 7.
// The count is checked before anything is changed, so a false return leaves this memory as it was.
bool FileLines::TakeReadItem(icalcomponent *item, FileLines &&item_lines, icalcomponent *parsed) {
    Component *slot = Entry(item);
    // Its own entries and the root's it was read under.
    if (!slot || slot->unread == kNotUnread || item_lines.components_.size() != slot->descendants + 2) return false;
    // Read from the slot now, because the copying loop below overwrites the slot itself.
    const uint32_t base = slot->begin;
    const uint32_t first_entry = IndexOf(slot) - slot->descendants;
    const uint32_t first_property = static_cast<uint32_t>(properties_.size());
    const uint32_t first_kept = static_cast<uint32_t>(kept_.size());
    // Has to come before the entries are copied, as slot->unread is the only link to these facts
    // and the copied entry replaces it.
    unread_[slot->unread] = UnreadItem{};
    --unread_count_;
    for (PropertyLine line : item_lines.properties_) {
        line.line.offset += base;
        properties_.push_back(line);
    }
    for (Kept &kept : item_lines.kept_) {
        // Only a kept component's place is an entry index and needs shifting. A kept line's place
        // counts the property lines within its own component, which does not change.
        if (kept.component) kept.place += first_entry;
        kept_.push_back(std::move(kept));
    }
    // Stops one short of the end to leave out the root's entry, which was added last.
    for (size_t i = 0; i + 1 < item_lines.components_.size(); ++i) {
        Component entry = item_lines.components_[i];
        if (entry.component == parsed) entry.component = item;
        entry.begin += base;
        entry.end += base;
        entry.first_property += first_property;
        entry.first_kept += first_kept;
        components_[first_entry + i] = entry;
        // The item is already in lookup_ under this same index. What lies inside it had null
        // placeholders when Done ran, so it can be found only through the late lookup.
        if (entry.component != item) late_lookup_[entry.component] = static_cast<uint32_t>(first_entry + i);
    }
    for (auto &[component, name] : item_lines.extension_names_)
        extension_names_[component == parsed ? item : component] = std::move(name);
    // The lines just appended already belong to entries; without this the next AddComponent would
    // take them again.
    pending_properties_ = static_cast<uint32_t>(properties_.size());
    pending_kept_ = static_cast<uint32_t>(kept_.size());
    return true;
}

bool FileLines::SetRestamp(icalcomponent *item, Restamp restamp) {
    Component *entry = Entry(item);
    if (!entry || entry->unread == kNotUnread || !wincal_IsStampValue(restamp.value)) return false;
    const uint32_t length = entry->end - entry->begin;
    // The comparisons are ordered so that the unsigned subtraction cannot wrap: drop_length is
    // known to be no more than insert_at before it is subtracted. With insert_at 300 and
    // drop_length 50, drop_at may be 250 at most.
    if (restamp.insert_at > length || restamp.drop_length > restamp.insert_at ||
        restamp.drop_at > restamp.insert_at - restamp.drop_length)
        return false;
    unread_[entry->unread].restamped = true;
    uint32_t &at = unread_[entry->unread].restamp;
    // A stamp not yet written is replaced in its own slot, so an item has at most one waiting.
    if (at == kNoRestamp) {
        at = static_cast<uint32_t>(restamps_.size());
        restamps_.push_back(std::move(restamp));
    } else {
        restamps_[at] = std::move(restamp);
    }
    // Starts at the parent, since starting at the item would clear its verbatim flag, and its text
    // is still to be copied, with the stamp line exchanged.
    NoteChanged(icalcomponent_get_parent(item));
    return true;
}

// Expects entry.begin and entry.end to be moved to the new text already, as Repoint does, since
// only the change in length is applied here.
void FileLines::TakeRestamp(Component &entry) {
    UnreadItem &facts = unread_[entry.unread];
    if (facts.restamp == kNoRestamp) return;
    const Restamp &restamp = restamps_[facts.restamp];
    // The text written: the item's, its stored-hash line left out, the new
    // stamp line at insert_at.
    const uint32_t line_at = restamp.insert_at - restamp.drop_length;
    const uint32_t line_length = static_cast<uint32_t>(wincal_StampLineLength(restamp.value));
    entry.end = entry.end - restamp.drop_length + line_length;
    facts.stamp_known = true;
    facts.stamp_at = line_at + line_length - static_cast<uint32_t>(restamp.value.size()) - 1;  // before its line feed
    facts.stamp_length = static_cast<uint16_t>(restamp.value.size());
    facts.exact_stamps = 1;
    facts.exact_stamp_at = line_at;
    facts.exact_stamp_length = static_cast<uint16_t>(line_length);
    facts.restamp = kNoRestamp;
}

void FileLines::SetExtensionName(icalcomponent *component, std::string name) {
    extension_names_[component] = std::move(name);
}

void FileLines::SetSource(uint64_t file_digest) {
    source_digest_ = file_digest;
    has_source_ = true;
}

void FileLines::ShrinkToFit() {
    // The property lines were given their room at once (Reserve).
    kept_.shrink_to_fit();
    components_.shrink_to_fit();
}

// Each position where the address falls starts a new run. For six entries with falls at 2 and 4,
// run_begins becomes 2, 4, 6: the first two runs are merged into [0, 4), then the last is merged
// in. Without a fall the list is already sorted and no merge is done.
void FileLines::Done() {
    lookup_.clear();
    lookup_.reserve(components_.size());
    for (uint32_t i = 0; i < components_.size(); ++i)
        if (components_[i].component) lookup_.push_back({components_[i].component, i});  // not the ones kept empty
    // Components made one after the other mostly lie in rising addresses:
    // a few runs of them are merged, more are sorted.
    constexpr size_t kMergedRuns = 16;
    std::vector<size_t> run_begins;
    for (size_t i = 1; i < lookup_.size() && run_begins.size() <= kMergedRuns; ++i)
        if (lookup_[i] < lookup_[i - 1]) run_begins.push_back(i);
    if (run_begins.size() > kMergedRuns) {
        std::sort(lookup_.begin(), lookup_.end());
        return;
    }
    run_begins.push_back(lookup_.size());
    for (size_t k = 0; k + 1 < run_begins.size(); ++k)
        std::inplace_merge(lookup_.begin(), lookup_.begin() + run_begins[k], lookup_.begin() + run_begins[k + 1]);
}

// Tries five entries from the last one found, then the sorted lookup, then the late one. The
// lookups keep addresses that have since been forgotten, so a hit counts only if the entry still
// holds that component; otherwise a new component at a reused address would be given the old one's
// lines.
FileLines::Component *FileLines::Entry(icalcomponent *component) {
    if (!component) return nullptr;
    // The same component is asked for several times in a row, and a walk
    // over the calendar's children asks for the next few entries on.
    for (size_t at = last_found_; at < components_.size() && at <= size_t{last_found_} + 4; ++at)
        if (components_[at].component == component) {
            last_found_ = static_cast<uint32_t>(at);
            return &components_[at];
        }
    auto found = std::lower_bound(lookup_.begin(), lookup_.end(), Lookup{component, 0});
    for (; found != lookup_.end() && found->component == component; ++found) {
        Component &entry = components_[found->entry];
        if (entry.component == component) {
            last_found_ = found->entry;
            return &entry;
        }
    }
    if (late_lookup_.empty()) return nullptr;
    auto late = late_lookup_.find(component);
    if (late == late_lookup_.end() || components_[late->second].component != component) return nullptr;
    last_found_ = late->second;
    return &components_[late->second];
}

const FileLines::Component *FileLines::Find(icalcomponent *component) const {
    return const_cast<FileLines *>(this)->Entry(component);
}

// Works only directly after the component's own AddComponent, as it looks at the last entry alone;
// for any other component it does nothing.
void FileLines::SetPaired(icalcomponent *component, icalproperty *first_uid) {
    if (components_.empty() || components_.back().component != component) return;
    components_.back().paired = true;
    components_.back().first_uid = first_uid;
}

bool FileLines::KnownFirstUid(icalcomponent *component, icalproperty **uid) const {
    const Component *entry = Find(component);
    if (!entry || !entry->paired) return false;
    *uid = entry->first_uid;
    return true;
}

const char *FileLines::ExtensionName(icalcomponent *component) const {
    auto found = extension_names_.find(component);
    return found != extension_names_.end() ? found->second.c_str() : nullptr;
}

// The caller must list the property lines inside copied components in `moved` as well: copying a
// component re-bases entries only, and every line not listed loses its property.
void FileLines::Repoint(const std::vector<Moved> &moved, const std::vector<Moved> &copied, uint64_t file_digest) {
    std::vector<uint32_t> copied_to(components_.size(), UINT32_MAX);
    for (const Moved &m : copied)
        if (m.index < copied_to.size()) copied_to[m.index] = m.offset;
    // A copied component's entry follows the entries inside it: walked from
    // the last, each copied one re-bases the run it heads.
    for (size_t i = components_.size(); i-- > 0;) {
        Component &entry = components_[i];
        if (copied_to[i] == UINT32_MAX) {
            entry.verbatim = false;
            continue;
        }
        // Saved first because the loop's last step changes entry.begin itself, and the end is
        // still to be re-based from the old value.
        const uint32_t from = entry.begin, to = copied_to[i];
        for (size_t k = i - entry.descendants; k <= i; ++k) {
            components_[k].begin = components_[k].begin - from + to;
            components_[k].end = components_[k].end - from + to;
        }
        if (entry.unread != kNotUnread) TakeRestamp(entry);
        // Skips the entries inside, which were just re-based with this one; visiting them would
        // clear their verbatim flags or shift them twice.
        i -= entry.descendants;
    }
    std::vector<uint32_t> offsets(properties_.size(), UINT32_MAX);
    for (const Moved &m : moved)
        if (m.index < offsets.size()) offsets[m.index] = m.offset;
    for (size_t i = 0; i < properties_.size(); ++i) {
        if (offsets[i] == UINT32_MAX)
            properties_[i].property = nullptr;
        else
            properties_[i].line.offset = offsets[i];
    }
    SetSource(file_digest);
}

void FileLines::ForgetProperty(icalcomponent *parent, icalproperty *property) {
    NoteChanged(parent);
    Component *entry = Entry(parent);
    if (!entry || !property) return;
    PropertyLine *lines = properties_.data() + entry->first_property;
    for (uint32_t i = 0; i < entry->property_count; ++i)
        if (lines[i].property == property) lines[i].property = nullptr;
    Kept *kept = kept_.data() + entry->first_kept;
    for (uint32_t i = 0; i < entry->kept_count; ++i)
        if (kept[i].stands_in == property) kept[i].stands_in = nullptr;
}

bool FileLines::StandInForKeptLine(icalcomponent *component, std::string_view name, icalproperty *property) {
    Component *entry = Entry(component);
    if (!entry || !property) return false;
    Kept *kept = kept_.data() + entry->first_kept;
    for (uint32_t i = 0; i < entry->kept_count; ++i) {
        // A line already taken is passed over, so a second call with the same name goes on to the
        // next matching line.
        if (kept[i].component || kept[i].stands_in) continue;
        std::string scratch;
        const std::string_view line = wincal_ParserLine(kept[i].text, true, &scratch);
        const std::string_view line_name = wincal_LineName(line);
        // Lengths are compared first because the views need not end in a null byte, and so that a
        // name which merely begins with the other does not match.
        if (line.ends_with(':') && line_name.size() == name.size() &&
            strncasecmp(line_name.data(), name.data(), name.size()) == 0) {
            kept[i].stands_in = property;
            NoteChanged(component);
            return true;
        }
    }
    return false;
}

// Must run while the component is still linked to its parent, since the walk upwards starts from
// there.
void FileLines::ForgetComponent(icalcomponent *component) {
    if (component) NoteChanged(icalcomponent_get_parent(component));
    Component *entry = Entry(component);
    if (!entry) return;
    // The entries of what lies inside it stand just before its own.
    if (entry->unread != kNotUnread) {
        unread_[entry->unread] = UnreadItem{};
        entry->unread = kNotUnread;
        --unread_count_;
    }
    Component *inside = entry - entry->descendants;
    for (Component *e = inside; e <= entry; ++e) {
        // The name is erased before the pointer is nulled, as the pointer is its key.
        extension_names_.erase(e->component);
        e->component = nullptr;
    }
}

// Goes on past components that have no entry, such as ones added since the open, because those
// around them may have one. A component is verbatim only if everything inside it is, so the flag
// has to fall all the way up.
void FileLines::NoteChanged(icalcomponent *component) {
    for (; component; component = icalcomponent_get_parent(component))
        if (Component *entry = Entry(component)) {
            entry->verbatim = false;
            entry->paired = false;
        }
}
