#include "plugin/store/item_facts.h"

#include <cstring>
#include <strings.h>

#include "kavo/kavo.h"
#include "plugin/text/content_line.h"
#include "plugin/store/item_local_start.h"

namespace {

bool SameDate(icaltimetype a, icaltimetype b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

bool IsMidnight(icaltimetype t) { return t.hour == 0 && t.minute == 0 && t.second == 0; }

}  // namespace

bool wincal_ItemSelected(icalcomponent *child, uint8_t mask)
{
    if (!child) return false;
    icalcomponent_kind kind = icalcomponent_isa(child);
    return ((mask & KAVO_KINDS_TASKS) && kind == ICAL_VTODO_COMPONENT) ||
           ((mask & KAVO_KINDS_EVENTS) && kind == ICAL_VEVENT_COMPONENT);
}

const char *wincal_FirstUidText(icalcomponent *item)
{
    icalproperty *uid = icalcomponent_get_first_property(item, ICAL_UID_PROPERTY);
    return uid ? icalproperty_get_uid(uid) : nullptr;
}

bool wincal_UidEquals(icalcomponent *item, const char *id)
{
    if (!item || !id) return false;
    const char *uid = wincal_FirstUidText(item);
    return uid && strcasecmp(uid, id) == 0;
}

const char *wincal_PropertyMatchText(icalcomponent *item, const char *name)
{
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

bool wincal_PropertyTextEquals(icalcomponent *item, const char *name, const char *text)
{
    const char *have = wincal_PropertyMatchText(item, name);
    return have != nullptr && std::strcmp(have, text != nullptr ? text : "") == 0;
}

bool wincal_StartMatches(icaltimetype item_start, icaltimetype target)
{
    if (icaltime_compare(item_start, target) == 0) return true;
    // icaltime_compare never finds a date equal to a date-time, yet the
    // record of an all-day item asks for midnight of its date.
    return item_start.is_date && !target.is_date && SameDate(item_start, target) && IsMidnight(target);
}

// icaltime_compare converts both sides to UTC when their zones differ:
// a floating time keeps its fields, a zoned one is shifted, a date is left
// alone; it then compares year to second, a date only to the day. The
// target is floating, so converting every start the same way gives keys
// that are equal whenever the comparison is. (Item starts come here as
// local time, floating, so no start is actually shifted.)
wincal_StartKey wincal_StartKeyOf(icaltimetype start)
{
    icaltimetype utc = icaltime_convert_to_zone(start, icaltimezone_get_utc_timezone());
    if (utc.is_date) return {utc.year, utc.month, utc.day, 0, 0, 0};
    return {utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second};
}

bool wincal_ItemStartMatches(icalcomponent *item, icalproperty *dtstart, icaltimetype target)
{
    const wincal_StartForms forms = wincal_ItemStartForms(item, dtstart);
    return wincal_StartMatches(forms.local, target) ||
           (forms.has_wall_clock && wincal_StartMatches(forms.wall_clock, target));
}

std::vector<wincal_StartKey> wincal_ItemStartKeys(icalcomponent *item)
{
    icalproperty *p = icalcomponent_get_first_property(item, ICAL_DTSTART_PROPERTY);
    if (p == nullptr) return {};
    const wincal_StartForms forms = wincal_ItemStartForms(item, p);
    std::vector<wincal_StartKey> keys = {wincal_StartKeyOf(forms.local)};
    if (forms.has_wall_clock && !(wincal_StartKeyOf(forms.wall_clock) == keys[0]))
        keys.push_back(wincal_StartKeyOf(forms.wall_clock));
    return keys;
}
