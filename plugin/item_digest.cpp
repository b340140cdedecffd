#include "plugin/item_digest.h"

#include <string>

#include "plugin/ical_text.h"
#include "plugin/item_facts.h"

bool wincal_ItemContentDigest(icalcomponent *item, wincal_ItemDigest *out) {
    if (!item) return false;
    const char *kind = icalcomponent_kind_to_string(icalcomponent_isa(item));
    std::string text = std::string("BEGIN:") + (kind ? kind : "") + "\n";
    for (icalproperty *property = icalcomponent_get_first_property(item, ICAL_ANY_PROPERTY); property;
         property = icalcomponent_get_next_property(item, ICAL_ANY_PROPERTY)) {
        if (icalproperty_isa(property) == ICAL_UID_PROPERTY || wincal_IsStoredHashProperty(property)) continue;
        wincal_AppendPropertyText(text, property);
    }
    for (icalcompiter child = icalcomponent_begin_component(item, ICAL_ANY_COMPONENT);
         icalcompiter_deref(&child); icalcompiter_next(&child)) {
        char *child_text = icalcomponent_as_ical_string_r(icalcompiter_deref(&child));
        wincal_AppendLineFeeds(text, child_text);
        icalmemory_free_buffer(child_text);
    }
    kavo::platform::Sha1 sha1;
    return sha1.Ready() && sha1.Update(text.data(), text.size()) && sha1.Final(out->data());
}
