#include "plugin/store/start_keys.h"

#include "plugin/store/item_local_start.h"

namespace {

bool SameDate(icaltimetype a, icaltimetype b) { return a.year == b.year && a.month == b.month && a.day == b.day; }

bool IsMidnight(icaltimetype t) { return t.hour == 0 && t.minute == 0 && t.second == 0; }

}  // namespace

bool wincal_StartMatches(icaltimetype item_start, icaltimetype target) {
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
wincal_StartKey wincal_StartKeyOf(icaltimetype start) {
    icaltimetype utc = icaltime_convert_to_zone(start, icaltimezone_get_utc_timezone());
    if (utc.is_date) return {utc.year, utc.month, utc.day, 0, 0, 0};
    return {utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second};
}

bool wincal_ItemStartMatches(icalcomponent *item, icalproperty *dtstart, icaltimetype target) {
    const wincal_StartForms forms = wincal_ItemStartForms(item, dtstart);
    return wincal_StartMatches(forms.local, target) ||
           (forms.has_wall_clock && wincal_StartMatches(forms.wall_clock, target));
}

std::vector<wincal_StartKey> wincal_ItemStartKeys(icalcomponent *item) {
    icalproperty *p = icalcomponent_get_first_property(item, ICAL_DTSTART_PROPERTY);
    if (p == nullptr) return {};
    const wincal_StartForms forms = wincal_ItemStartForms(item, p);
    std::vector<wincal_StartKey> keys = {wincal_StartKeyOf(forms.local)};
    if (forms.has_wall_clock && !(wincal_StartKeyOf(forms.wall_clock) == keys[0]))
        keys.push_back(wincal_StartKeyOf(forms.wall_clock));
    return keys;
}
