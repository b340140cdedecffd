#include "plugin/text/item_source.h"

#include <string_view>
#include <vector>

#include "plugin/text/content_line.h"
#include "plugin/text/stamp_line.h"

namespace {

using Entry = FileLines::Component;

// What each record of the digested text is, so that no two items' records
// run together into the same bytes.
enum Record : uint32_t { kPropertyLine = 1, kKeptText = 2, kEntryEnd = 3 };

bool IsStoredHash(icalproperty *property) {
    return icalproperty_isa(property) == ICAL_X_PROPERTY && wincal_IsStoredHashProperty(property);
}

// Whether the component holds exactly the properties read from its lines,
// in their order. With stored given, the value of its first X-BT-COMP-HASH
// is put there on the same walk.
bool PropertiesAsRead(icalcomponent *component, const FileLines &lines, const Entry &entry,
                      std::string *stored) {
    const FileLines::PropertyLine *known = lines.Properties(entry);
    uint32_t at = 0;
    for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY), ++at) {
        if (at == entry.property_count || known[at].property != p) return false;
        if (stored && IsStoredHash(p)) {
            const char *value = icalproperty_get_x(p);
            *stored = value ? value : "";
            stored = nullptr;
        }
    }
    return at == entry.property_count;
}

// Whether the item and everything inside it stand as read: each component
// inside it is one the line memory lists inside the item's entry, as many
// as it lists, each with its properties as read.
bool AsRead(icalcomponent *item, const FileLines &lines, const Entry &entry, std::string *stored) {
    if (!PropertiesAsRead(item, lines, entry, stored)) return false;
    const Entry *first = &entry - entry.descendants;
    uint32_t inside = 0;
    std::vector<icalcomponent *> open{item};
    while (!open.empty()) {
        icalcomponent *top = open.back();
        open.pop_back();
        for (icalcompiter it = icalcomponent_begin_component(top, ICAL_ANY_COMPONENT);
             icalcompiter_deref(&it); icalcompiter_next(&it)) {
            icalcomponent *child = icalcompiter_deref(&it);
            const Entry *known = lines.Find(child);
            if (!known || known < first || known >= &entry || ++inside > entry.descendants) return false;
            if (!PropertiesAsRead(child, lines, *known, nullptr)) return false;
            open.push_back(child);
        }
    }
    return inside == entry.descendants;
}

// The BEGIN line at the offset, folds included.
std::string_view BeginLine(std::string_view source, uint32_t begin) {
    return source.substr(begin, wincal_ContentLineEnd(source, begin) - begin);
}

// The records of the item's text, gathered to be hashed at once.
class Records {
public:
    explicit Records(std::string &bytes) : bytes_(bytes) { bytes_.clear(); }
    void Number(uint32_t n) { bytes_.append(reinterpret_cast<const char *>(&n), sizeof n); }
    // A text with its length in front.
    void Text(std::string_view text) {
        Number(static_cast<uint32_t>(text.size()));
        bytes_.append(text);
    }

private:
    std::string &bytes_;
};

}  // namespace

bool wincal_ItemSourceText(icalcomponent *item, const FileLines &lines, std::string_view source,
                           std::string *text, std::string *stored) {
    const Entry *entry = item ? lines.Find(item) : nullptr;
    stored->clear();
    if (source.empty() || !entry || !AsRead(item, lines, *entry, stored)) return false;
    Records records(*text);
    // The entries of the components inside the item stand just before its
    // own, each after everything inside it: with the count of what lies
    // inside each, the order gives the nesting.
    for (const Entry *e = entry - entry->descendants; e <= entry; ++e) {
        if (e->begin >= source.size()) return false;
        records.Number(e->descendants);
        records.Text(BeginLine(source, e->begin));
        const FileLines::PropertyLine *known = lines.Properties(*e);
        for (uint32_t i = 0; i < e->property_count; ++i) {
            if (e == entry && IsStoredHash(known[i].property)) continue;
            const FileLines::Span line = known[i].line;
            if (static_cast<size_t>(line.offset) + line.length > source.size()) return false;
            records.Number(kPropertyLine);
            records.Text(source.substr(line.offset, line.length));
        }
        const FileLines::Kept *kept = lines.KeptTexts(*e);
        for (uint32_t i = 0; i < e->kept_count; ++i) {
            records.Number(kKeptText);
            records.Number(kept[i].place);
            records.Number(kept[i].component ? 1 : 0);
            records.Text(kept[i].text);
        }
        records.Number(kEntryEnd);
    }
    return true;
}
