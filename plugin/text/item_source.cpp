#include "plugin/text/item_source.h"

#include <vector>

#include "plugin/text/stamp_line.h"

namespace {

using Entry = FileLines::Component;

bool IsStoredHash(icalproperty *property) {
    return icalproperty_isa(property) == ICAL_X_PROPERTY && wincal_IsStoredHashProperty(property);
}

// Whether the component holds exactly the properties read from its lines,
// in their order. With stored given, the value of its first X-BT-COMP-HASH
// is put there on the same walk.
bool PropertiesAsRead(icalcomponent *component, const FileLines &lines, const Entry &entry, std::string *stored) {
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
        for (icalcompiter it = icalcomponent_begin_component(top, ICAL_ANY_COMPONENT); icalcompiter_deref(&it);
             icalcompiter_next(&it)) {
            icalcomponent *child = icalcompiter_deref(&it);
            const Entry *known = lines.Find(child);
            if (!known || known < first || known >= &entry || ++inside > entry.descendants) return false;
            if (!PropertiesAsRead(child, lines, *known, nullptr)) return false;
            open.push_back(child);
        }
    }
    return inside == entry.descendants;
}

}  // namespace

const FileLines::Component *wincal_ItemAsRead(icalcomponent *item, const FileLines &lines, std::string *stored) {
    const Entry *entry = item ? lines.Find(item) : nullptr;
    if (stored) stored->clear();
    if (!entry || !AsRead(item, lines, *entry, stored)) return nullptr;
    return entry;
}
