// VEVENT -> host record.
#include <cstdio>
#include <optional>
#include <string>

#include "common/trace.h"
#include "convert/conversions.h"
#include "convert/item_words.h"
#include "convert/record.h"
#include "convert/record_times.h"
#include "recur/rrule_map.h"

namespace {

// The reminder times of the first VALARM, each into both reminder slots.
// A duration trigger counts from the start whatever its RELATED says; with
// no start there is nothing to count from and the trigger is skipped.
void FillReminders(icalcomponent *event, tKAVO_Object *rec, const std::optional<icaltimetype> &start)
{
    // Later alarms are not looked at, though every trigger of this one is.
    icalcomponent *alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
    if (alarm == nullptr) return;
    for (icalproperty *p = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(alarm, ICAL_TRIGGER_PROPERTY)) {
        icaltriggertype trigger = icalproperty_get_trigger(p);
        std::string text;
        // A trigger carries either a point in time or a duration; a null time means the duration
        // is the one to use.
        if (!icaltime_is_null_time(trigger.time)) {
            text = wincal_RecordTimeText(trigger.time);
        } else if (start) {
            // A trigger of minus 15 minutes on a start at 09:00 gives 08:45.
            text = wincal_RecordTimeText(icaltime_add(*start, trigger.duration));
        } else {
            continue;
        }
        wincal_AppendWord(rec, EVENT_AALARM, text.c_str());
        wincal_AppendWord(rec, EVENT_DALARM, text.c_str());
    }
}

}  // namespace

// Writes the header first, then appends values in the order of the event's properties. Reminders,
// recurrence and the all-day flag follow the walk, because they depend on what it or the start
// lookup found. A null event or record leaves everything untouched.
void wincal_FillVCalendarEvent(icalcomponent *event, tKAVO_Object *rec, const char *uid)
{
    if (event == nullptr || rec == nullptr) return;
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  wincal_FillVCalendarEvent");
    wincal_WriteRecordHeader(rec, KAVO_ITEM_EVENT, uid);
    rec->all_day = 0;

    // Looked up before the walk: the component has one property position.
    std::optional<icaltimetype> start;
    // DURATION may stand before DTSTART in the component, and the end computed from it needs the
    // start.
    if (icalproperty *p = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY))
        start = icalproperty_get_dtstart(p);

    // Both flags begin false, so an event without a start or without an end is not marked all-day.
    bool start_is_date = false;
    bool end_is_date = false;
    // Held back until the walk is over; if there are several RRULEs, the last one replaces the
    // others.
    std::optional<icalrecurrencetype> recurrence;
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
        switch (icalproperty_isa(p)) {
        case ICAL_ATTENDEE_PROPERTY: wincal_AppendText(rec, EVENT_ATTENDEE, icalproperty_get_attendee(p)); break;
        case ICAL_CATEGORIES_PROPERTY: wincal_AppendText(rec, EVENT_CATEGORIES, icalproperty_get_categories(p)); break;
        // libical holds CLASS as an enumeration, so the text is taken from the property's value.
        case ICAL_CLASS_PROPERTY: wincal_AppendText(rec, EVENT_CLASS, icalproperty_get_value_as_string(p)); break;
        case ICAL_DESCRIPTION_PROPERTY: wincal_AppendText(rec, EVENT_DESCRIPTION, icalproperty_get_description(p)); break;
        case ICAL_LOCATION_PROPERTY: wincal_AppendText(rec, EVENT_LOCATION, icalproperty_get_location(p)); break;
        case ICAL_SUMMARY_PROPERTY: wincal_AppendText(rec, EVENT_SUMMARY, icalproperty_get_summary(p)); break;
        case ICAL_DTEND_PROPERTY: {
            std::string text = wincal_RecordTimeText(icalproperty_get_dtend(p));
            // Exactly 8 characters, as in 20240131, is taken to be a date without a time of day.
            end_is_date = text.size() == 8;
            wincal_AppendWord(rec, EVENT_DTEND, text.c_str());
            break;
        }
        case ICAL_DTSTART_PROPERTY: {
            std::string text = wincal_RecordTimeText(icalproperty_get_dtstart(p));
            start_is_date = text.size() == 8;
            wincal_AppendWord(rec, EVENT_DTSTART, text.c_str());
            break;
        }
        case ICAL_DURATION_PROPERTY: {
            // This break leaves only the switch; the walk goes on with the next property.
            if (!start) break;  // no start to count the end from
            // The record gets an end instead of a duration: a start at 09:00 plus one hour fills
            // the DTEND slot with 10:00.
            std::string text = wincal_RecordTimeText(icaltime_add(*start, icalproperty_get_duration(p)));
            end_is_date = text.size() == 8;
            wincal_AppendWord(rec, EVENT_DTEND, text.c_str());
            break;
        }
        case ICAL_PRIORITY_PROPERTY:
            wincal_AppendNumber(rec, EVENT_PRIORITY, wincal_PriorityToVCal(icalproperty_get_priority(p)));
            break;
        case ICAL_STATUS_PROPERTY:
            // This runs only when the event has a STATUS; without one, no word is appended, not
            // even the default.
            wincal_AppendWord(rec, EVENT_STATUS, wincal_EventStatusWord(icalproperty_get_status(p)));
            break;
        case ICAL_RRULE_PROPERTY: recurrence = icalproperty_get_rrule(p); break;
        default: break;
        }
    }

    // Called even without a start, since triggers with a fixed time do not need one.
    FillReminders(event, rec, start);
    // Without a DTSTART the rule is still converted, with a null time as its start.
    if (recurrence)
        wincal_FillVCalendarRRule(start.value_or(icaltime_null_time()), *recurrence, wincal_Slot(rec, EVENT_RRULE));
    // Replaces the 0 set at the top, and only now are both ends known. A date start with a timed
    // end stays 0.
    rec->all_day = start_is_date && end_is_date ? 1 : 0;
}
