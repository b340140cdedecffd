#include "plugin/text/item_read.h"

#include <string>
#include <vector>

#include "plugin/text/line_pairing.h"
#include "plugin/text/parser_feed.h"
#include "plugin/text/stamp_line.h"
#include "plugin/text/tree_free.h"

namespace {

// Replaces the item's stored-hash properties by one with the value, last
// of its properties.
void PutStamp(icalcomponent *item, const std::string &value, FileLines *lines) {
    std::vector<icalproperty *> old;
    for (icalproperty *p = icalcomponent_get_first_property(item, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(item, ICAL_X_PROPERTY))
        if (wincal_IsStoredHashProperty(p)) old.push_back(p);
    for (icalproperty *p : old) {
        lines->ForgetProperty(item, p);
        icalcomponent_remove_property(item, p);
        icalproperty_free(p);
    }
    if (icalproperty *stamp = wincal_NewStampProperty(value)) icalcomponent_add_property(item, stamp);
    lines->NoteChanged(item);
}

}  // namespace

bool wincal_ReadUnreadItem(icalcomponent *item, std::string_view text, FileLines *lines, FileLines *scratch) {
    const FileLines::Component *entry = lines->Find(item);
    if (!entry || entry->unread == FileLines::kNotUnread) return true;
    if (entry->end > text.size() || entry->begin >= entry->end) return false;
    const std::string_view item_text = text.substr(entry->begin, entry->end - entry->begin);

    // Read under a root of its own, as the open reads a whole file's
    // components under the calendar.
    wincal_OwnedComponent root(icalcomponent_new(ICAL_XROOT_COMPONENT));
    icalcomponent *parsed = wincal_ParseText(item_text);
    if (!root || !parsed) {
        wincal_FreeComponentTree(parsed);
        return false;
    }
    icalcomponent_add_component(root.get(), parsed);
    if (icalcomponent_isa(parsed) != icalcomponent_isa(item)) return false;
    if (!wincal_ReadFileLines(root.get(), item_text, scratch) || scratch->EntryCount() != entry->descendants + 2)
        return false;

    for (icalproperty *p = icalcomponent_get_first_property(parsed, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_first_property(parsed, ICAL_ANY_PROPERTY)) {
        icalcomponent_remove_property(parsed, p);
        icalcomponent_add_property(item, p);
    }
    for (icalcomponent *c = icalcomponent_get_first_component(parsed, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_first_component(parsed, ICAL_ANY_COMPONENT)) {
        icalcomponent_remove_component(parsed, c);
        icalcomponent_add_component(item, c);
    }
    // A new stamp given to its text since the open goes into the tree too,
    // as stamping the item read would have put it there.
    const FileLines::Restamp *restamp = lines->RestampOf(*entry);
    const std::string stamp = restamp ? restamp->value : std::string();
    if (!lines->TakeReadItem(item, std::move(*scratch), parsed)) return false;
    if (restamp) PutStamp(item, stamp, lines);
    return true;
}
