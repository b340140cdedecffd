// What the open remembers of the calendar file's lines, beside the tree:
// for each component read from the file, the content line each of its
// properties came from (as a place in the file text), the lines that became
// no property (kept as text), the components libical could not read as what
// the file named them (kept whole, as text), and the name of each extension
// component. The commit writes a property that still stands as it was read
// as its line, and the kept text where it stood; a component whose text it
// would write exactly as the file holds it, and that has not changed since,
// it copies whole.
//
// Nothing of this is in the tree, so nothing that comes from the file can be
// taken for a mark of ours. Places are offsets into the file text with LF
// line ends, which the store holds; the commit writes from it only when the
// file still holds the bytes the places were taken from, which it knows by
// their digest (platform/file_fingerprint.h).
//
// An item the open left unread (plugin/text/calendar_scan.h) has an entry
// of its own with no property lines, after one kept empty for each
// component inside it; reading it (plugin/text/item_read.h) fills them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <libical/ical.h>

class FileLines {
public:
    // A content line of the file text: from its first byte up to, not
    // including, the line feed that ends it (folds included).
    struct Span {
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    // The line one property came from. A line that libical turned into
    // several properties (a list of dates or categories) is the same span
    // for each of them, in consecutive entries.
    struct PropertyLine {
        icalproperty *property;  // null once forgotten
        Span line;
    };
    // Text kept as it stood: a line that became no property, or a whole
    // component libical did not read (BEGIN to END line). "\n" line ends,
    // folds as the file had them.
    struct Kept {
        // Where it stood: for a line, how many of the component's property
        // lines came before it; for a component, how many entries there were
        // when it began (the components that had ended in the file before
        // it), to place it among the children: before each child whose
        // entry's index is that number or more. Unlike offsets, entry
        // indices stay as they are after a commit.
        uint32_t place;
        bool component;
        std::string text;
        // A property made since that takes a line's place (the UID given to
        // an item whose UID line was empty): it is written where the line
        // stood, instead of the line. Null when none.
        icalproperty *stands_in = nullptr;
    };
    // One component read from the file. Its property lines and its kept
    // texts are runs of the lists below, in file order.
    struct Component {
        icalcomponent *component;  // null once forgotten
        uint32_t begin;            // offset of its BEGIN line
        uint32_t end;              // just past the line feed of its END line (with `verbatim`)
        uint32_t first_property, property_count;
        uint32_t first_kept, kept_count;
        uint32_t descendants;  // the entries just before this one that lie inside it
        // The file's text from begin to end is what the writer makes of the
        // component and everything inside it as read: its BEGIN and END
        // lines in the writer's own form, nothing between them but its
        // property lines and its children, each child such a component too.
        // Cleared by any change to it or inside it (NoteChanged).
        bool verbatim;
        // Its properties are still the ones paired with its lines, and
        // first_uid is the first of them that is a UID (null when none).
        // Cleared by any change to it (NoteChanged).
        bool paired;
        icalproperty *first_uid;
        // An item whose lines the open has not given to the parser: the
        // tree holds it as an empty component of its kind until it is read
        // (plugin/text/item_read.h). Always verbatim; its facts are in
        // UnreadFacts. kNotUnread for every other entry.
        uint32_t unread = kNotUnread;
    };
    static constexpr uint32_t kNotUnread = UINT32_MAX;
    // What the open took from the lines of an item it has not read, which
    // the store needs before the item is read: its first UID as
    // icalproperty_get_uid would give it, and its stored content hash.
    struct UnreadItem {
        // Where its UID's text stands among the UIDs of the unread items
        // (SetUnreadUids), ended by '\0'.
        uint32_t uid_at = 0;
        bool has_uid = false;
        // Where the value of its first X-BT-COMP-HASH stands, counted from
        // the item's BEGIN line; stamp_length 0 when it has none.
        // stamp_known is false when that line is not in the stamp's form,
        // and the item must be read to tell the value.
        bool stamp_known = true;
        uint16_t stamp_length = 0;
        uint32_t stamp_at = 0;
        // Its own lines in the stamp's exact form (plugin/text/stamp_line.h),
        // which the key of its text leaves out: how many (2 for two or
        // more), and where the first begins, counted from the item's BEGIN
        // line, with its length and line feed.
        uint8_t exact_stamps = 0;
        uint16_t exact_stamp_length = 0;
        uint32_t exact_stamp_at = 0;
        // Its new stored hash not yet written (Restamp), by its place among
        // them; kNoRestamp when none.
        uint32_t restamp = kNoRestamp;
        // Whether it was given one since the open, written or not: as an
        // item stamped in the tree, it is no longer known to be what was
        // read, until the calendar is opened again.
        bool restamped = false;
    };
    static constexpr uint32_t kNoRestamp = UINT32_MAX;
    // A new stored hash of an unread item, given to its text instead of its
    // tree: the writer writes the item's text without its one stored-hash
    // line (when it has one) and with the new stamp line after its last
    // property line, as it would write the item read and stamped. Places
    // count from the item's BEGIN line.
    struct Restamp {
        std::string value;                      // the new hash
        uint32_t insert_at = 0;                 // just past its last property line
        uint32_t drop_at = 0, drop_length = 0;  // its stored-hash line with its line feed; length 0: none
    };

    // ---- Building (the open) ----------------------------------------------
    // Entries go in as each component ends, so a component follows everything
    // inside it. Done() sorts the lookup; nothing is found before.
    void Clear();
    // Empties it, keeping the room taken (for a memory read again and again).
    void Empty();
    void Reserve(size_t property_lines, size_t components, size_t unread_items = 0) {
        properties_.reserve(property_lines);
        components_.reserve(components);
        unread_.reserve(unread_items);
    }
    void AddPropertyLine(icalproperty *property, Span line);
    void AddKept(uint32_t place, bool component, std::string text);
    // Property lines added since the component's last AddComponent.
    uint32_t PendingPropertyLines() const { return static_cast<uint32_t>(properties_.size()) - pending_properties_; }
    // Takes the property lines and kept texts added since the last call, and
    // the entries added since `first_entry`, as the component's. `end` only
    // counts for a verbatim component.
    void AddComponent(icalcomponent *component, uint32_t begin, uint32_t end, bool verbatim, uint32_t first_entry);
    // Marks the component's entry, once added, as paired, with its first
    // UID property.
    void SetPaired(icalcomponent *component, icalproperty *first_uid);
    uint32_t EntryCount() const { return static_cast<uint32_t>(components_.size()); }
    void SetExtensionName(icalcomponent *component, std::string name);
    // An item of the text from begin to end (just past its END line's line
    // feed) that the parser was not given, with what the open took from its
    // lines; item is the empty component that stands for it in the tree.
    // Its entry comes after one kept empty for each of the components inside
    // it, as many as the text holds: when it is read they take its place
    // among the entries, which is its place in the file.
    void AddUnreadItem(icalcomponent *item, uint32_t begin, uint32_t end, uint32_t inside, UnreadItem facts);
    // The texts the unread items' uid_at point into.
    void SetUnreadUids(std::string uids) { unread_uids_ = std::move(uids); }
    // The file the places were taken from: the FileDigest of its bytes.
    void SetSource(uint64_t file_digest);
    void Done();
    // Gives back room taken but not used (a memory kept while the calendar
    // is open; one read again and again keeps its room).
    void ShrinkToFit();

    // ---- Reading (the writers) --------------------------------------------
    // The component's entry, or null when it was not read from the file (or
    // has been forgotten).
    const Component *Find(icalcomponent *component) const;
    const PropertyLine *Properties(const Component &entry) const { return properties_.data() + entry.first_property; }
    const Kept *KeptTexts(const Component &entry) const { return kept_.data() + entry.first_kept; }
    uint32_t IndexOf(const Component *entry) const { return static_cast<uint32_t>(entry - components_.data()); }
    // Whether the component's properties are known to be the ones read:
    // then *uid is its first UID property (null when it has none).
    bool KnownFirstUid(icalcomponent *component, icalproperty **uid) const;
    // The name the file gave an extension component, or null.
    const char *ExtensionName(icalcomponent *component) const;
    // What the open took from the lines of an item not read yet; null when
    // the item has been read (or is none the open met).
    const UnreadItem *UnreadFacts(icalcomponent *item) const;
    // Its UID's text; null when it has none. The texts stay until Clear().
    const char *UnreadUid(const UnreadItem &facts) const {
        return facts.has_uid && facts.uid_at < unread_uids_.size() ? unread_uids_.c_str() + facts.uid_at : nullptr;
    }
    const char *UnreadUidText(uint32_t at) const { return unread_uids_.c_str() + at; }
    // The new stored hash given to an unread item's text, or null.
    const Restamp *RestampOf(const Component &entry) const {
        if (entry.unread == kNotUnread || unread_[entry.unread].restamp == kNoRestamp) return nullptr;
        return &restamps_[unread_[entry.unread].restamp];
    }
    // How many items are not read yet.
    size_t UnreadCount() const { return unread_count_; }
    // True when the file's bytes of that FileDigest are the ones the places
    // were taken from.
    bool IsSource(uint64_t file_digest) const { return has_source_ && file_digest == source_digest_; }

    // ---- After a commit -----------------------------------------------------
    // The property lines the commit wrote as they stood, each by its index
    // (PropertyLine's place in the list of all) and its offset in the text
    // written; the rest are forgotten. Then the file written, of that
    // FileDigest, is the source.
    struct Moved {
        uint32_t index, offset;
    };
    uint32_t IndexOf(const PropertyLine *line) const { return static_cast<uint32_t>(line - properties_.data()); }
    size_t PropertyLineCount() const { return properties_.size(); }
    // Components copied whole, each by its entry's index and where its
    // BEGIN line now stands: they, and what lies inside them, stay
    // verbatim; every other component no longer is. An unread item copied
    // with its new stamp (Restamp) now holds it in its text.
    void Repoint(const std::vector<Moved> &moved, const std::vector<Moved> &copied, uint64_t file_digest);

    // ---- An item read later ----------------------------------------------
    // Takes in the line memory of an unread item's text read alone: item_lines
    // was read from the item's text (its BEGIN line to its END line) with
    // `parsed` as what the parser made of it, whose properties and children
    // now belong to item. The places in item_lines count from the item's
    // BEGIN line; its entries (but the one of the root it was read under)
    // become the item's and those of what lies inside it, in the entries
    // kept for them. False, and nothing taken, when item_lines does not
    // hold as many entries as were kept.
    bool TakeReadItem(icalcomponent *item, FileLines &&item_lines, icalcomponent *parsed);

    // Gives an unread item a new stored hash in its text (Restamp, which
    // replaces one given before); the components around it are no longer
    // verbatim, the item stays so. False when the item is not unread, the
    // value is no stamp value or the places lie outside the item's text
    // (the stored-hash line before insert_at).
    bool SetRestamp(icalcomponent *item, Restamp restamp);

    // ---- Changes to the tree ----------------------------------------------
    // A property about to be removed from its component, and a component
    // about to be freed (with everything inside it, still in its parent):
    // their addresses may be given to new ones, which must not be taken for
    // what the file held.
    void ForgetProperty(icalcomponent *parent, icalproperty *property);
    void ForgetComponent(icalcomponent *component);
    // Any other change to the component (a property added or changed, a
    // child added): it and the components around it are no longer verbatim.
    void NoteChanged(icalcomponent *component);
    // The property, about to be added to the component, takes the place of
    // the component's first kept line named `name` (letter case aside) with
    // an empty value that no property stands in for yet. False when it has
    // none.
    bool StandInForKeptLine(icalcomponent *component, std::string_view name, icalproperty *property);

private:
    struct Lookup {
        icalcomponent *component;
        uint32_t entry;
        bool operator<(const Lookup &other) const { return component < other.component; }
    };
    Component *Entry(icalcomponent *component);
    // An unread item just written with its new stamp: its end and stamp
    // facts are those of the text written.
    void TakeRestamp(Component &entry);

    std::vector<PropertyLine> properties_;
    std::vector<Kept> kept_;
    std::vector<Component> components_;
    std::vector<Lookup> lookup_;       // sorted by component
    mutable uint32_t last_found_ = 0;  // the entry Entry() found last
    // Entries added after Done(): of the items read later.
    std::unordered_map<icalcomponent *, uint32_t> late_lookup_;
    std::vector<UnreadItem> unread_;  // by Component::unread
    std::vector<Restamp> restamps_;   // by UnreadItem::restamp
    std::string unread_uids_;
    size_t unread_count_ = 0;
    std::unordered_map<icalcomponent *, std::string> extension_names_;
    uint32_t pending_properties_ = 0;  // first property line not yet given to a component
    uint32_t pending_kept_ = 0;
    uint64_t source_digest_ = 0;
    bool has_source_ = false;
};
