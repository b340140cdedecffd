#include "plugin/store/property_match.h"

#include <cstring>
#include <strings.h>

#include "plugin/text/content_line.h"

const char *wincal_PropertyMatchText(icalcomponent *item, const char *name) {
    for (icalproperty *p = icalcomponent_get_first_property(item, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(item, ICAL_ANY_PROPERTY)) {
        const char *property_name = wincal_PropertyName(p);
        if (property_name == nullptr || strcasecmp(property_name, name) != 0) continue;
        icalvalue *value = icalproperty_get_value(p);
        if (value == nullptr || icalvalue_isa(value) != ICAL_TEXT_VALUE) return nullptr;
        const char *have = icalvalue_get_text(value);
        return have != nullptr ? have : "";
    }
    return "";
}

bool wincal_PropertyTextEquals(icalcomponent *item, const char *name, const char *text) {
    const char *have = wincal_PropertyMatchText(item, name);
    return have != nullptr && std::strcmp(have, text != nullptr ? text : "") == 0;
}
