/*
 * Carries times between libical and the date texts of host records and builds time properties from
 * them. Text coming in passes a strict form check, libical's parser and then a check of its
 * fields. Going out, a time with a known zone becomes floating local time, and the item's
 * recurrence is shifted to match, so both must be given the same DTSTART.
 */
#include "convert/record_times.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "convert/time_forms.h"

std::string wincal_RecordTimeText(const icaltimetype &time) {
    // The text lies in a buffer that libical owns and reuses, so it is copied at once and not
    // freed here.
    const char *text = icaltime_as_ical_string(time);
    return text != nullptr ? std::string(text) : std::string();
}

icaltimetype wincal_RecordTime(icalproperty *property, icalcomponent *item) {
    icaltimetype time = icalproperty_get_datetime_with_component(property, item);
    // A failed zone lookup can leave libical's global error set; it is cleared so that later code
    // does not take it for its own.
    icalerror_clear_errno();
    // UTC must leave here, since wincal_ToLocalFloating would turn it into local time too.
    if (time.is_date || time.zone == nullptr || icaltime_is_utc(time)) return time;
    return wincal_ToLocalFloating(time);
}

void wincal_RecurrenceForRecord(icalrecurrencetype &recur, icalproperty *dtstart, icalcomponent *item,
                                const icaltimetype &record_start) {
    // Counted from the date written in DTSTART: 23:30 on Friday in its zone, 05:30 on Saturday
    // locally, gives 1, and a weekly FR becomes SA.
    wincal_MoveRecurrenceDays(recur, wincal_DaysMoved(icalproperty_get_dtstart(dtstart), record_start));
    const icaltimetype zoned = icalproperty_get_datetime_with_component(dtstart, item);
    icalerror_clear_errno();
    icaltimetype &until = recur.until;
    if (zoned.is_date || zoned.zone == nullptr || icaltime_is_utc(zoned)) return;
    if (icaltime_is_null_time(until) || until.is_date || until.zone != nullptr) return;
    // The start's zone is lent to UNTIL because wincal_ToLocalFloating returns a time without a
    // zone unchanged; the converted result is floating again.
    until.zone = zoned.zone;
    until = wincal_ToLocalFloating(until);
}

namespace {
bool AllDigits(const char *text, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}
}  // namespace

bool wincal_IsRecordTimeForm(const char *text) {
    if (text == nullptr) return false;
    // The length is settled first, so the indexes below stay inside the text: 20080315T093000 has
    // 15 characters, a final Z makes 16.
    size_t length = std::strlen(text);
    if (length == 8) return AllDigits(text, 8);
    if (length != 15 && length != 16) return false;
    if (!AllDigits(text, 8) || text[8] != 'T' || !AllDigits(text + 9, 6)) return false;
    return length == 15 || text[15] == 'Z';
}

std::optional<icaltimetype> wincal_TimeFromRecordText(const char *text) {
    if (!wincal_IsRecordTimeForm(text)) return std::nullopt;
    icaltimetype time = icaltime_from_string(text);
    // The form check sees only digits, so 20080230 gets this far and is stopped by its day.
    if (!wincal_IsWritableTime(time)) return std::nullopt;
    return time;
}

bool wincal_IsWritableTime(const icaltimetype &time) {
    if (icaltime_is_null_time(time)) return false;
    // The month is tested before the day, so icaltime_days_in_month is asked only about months 1
    // to 12.
    if (time.year < 1 || time.year > 9999 || time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > icaltime_days_in_month(time.month, time.year))
        return false;
    if (time.is_date) return true;
    return time.hour >= 0 && time.hour < 24 && time.minute >= 0 && time.minute < 60 && time.second >= 0 &&
           time.second <= 60;
}

namespace {

// The value text of a time: a date, or a floating or UTC date-time (the
// record gives no other).
std::string TimeValueText(const icaltimetype &time) {
    // Needs at most 17 bytes with the final null, given the four-digit year that
    // wincal_IsWritableTime ensures.
    char text[24];
    if (time.is_date)
        std::snprintf(text, sizeof text, "%04d%02d%02d", time.year, time.month, time.day);
    else
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", time.year, time.month, time.day, time.hour,
                      time.minute, time.second, icaltime_is_utc(time) ? "Z" : "");
    return text;
}

// The property libical reads from "NAME[;VALUE=...]:value".
icalproperty *FromText(icalproperty_kind kind, const char *value_parameter, const icaltimetype &time) {
    const char *name = icalproperty_kind_to_string(kind);
    if (name == nullptr) return nullptr;
    std::string line = std::string(name) + value_parameter + ":" + TimeValueText(time);
    icalproperty *property = icalproperty_new_from_string(line.c_str());
    icalerror_clear_errno();
    return property;
}

bool InLibicalRange(const icaltimetype &time) { return icaltime_is_valid_time(time); }

}  // namespace

icalproperty *wincal_NewTimeProperty(icalproperty_kind kind, const icaltimetype &time) {
    if (!wincal_IsWritableTime(time)) return nullptr;
    // The fields are known to be real here, so the text is well formed, for example
    // DTSTART;VALUE=DATE:45010101.
    if (!InLibicalRange(time)) return FromText(kind, time.is_date ? ";VALUE=DATE" : "", time);
    switch (kind) {
    case ICAL_DTSTART_PROPERTY: return icalproperty_new_dtstart(time);
    case ICAL_DTEND_PROPERTY: return icalproperty_new_dtend(time);
    case ICAL_DUE_PROPERTY: return icalproperty_new_due(time);
    case ICAL_COMPLETED_PROPERTY: return icalproperty_new_completed(time);
    case ICAL_EXDATE_PROPERTY: return icalproperty_new_exdate(time);
    default: return nullptr;
    }
}

icalproperty *wincal_NewTriggerProperty(const icaltriggertype &trigger) {
    // A null time marks a trigger that counts by its duration, which goes straight to libical's
    // constructor.
    if (!icaltime_is_null_time(trigger.time) && !InLibicalRange(trigger.time)) {
        if (!wincal_IsWritableTime(trigger.time)) return nullptr;
        return FromText(ICAL_TRIGGER_PROPERTY, ";VALUE=DATE-TIME", trigger.time);
    }
    return icalproperty_new_trigger(trigger);
}
