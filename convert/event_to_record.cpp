// VEVENT -> host record.
#include <cstdio>
#include <optional>
#include <string>

#include "common/trace.h"
#include "convert/conversions.h"
#include "convert/item_words.h"
#include "convert/record.h"
#include "convert/record_properties.h"
#include "convert/record_times.h"
#include "recur/rrule_map.h"

namespace {

// The text of a trigger's moment: an absolute time as it stands, a
// duration counted from the start whatever its RELATED says; empty with no
// start to count from.
std::string TriggerText(icalproperty *trigger_property, const std::optional<icaltimetype> &start) {
    icaltriggertype trigger = icalproperty_get_trigger(trigger_property);
    if (!icaltime_is_null_time(trigger.time)) return wincal_RecordTimeText(trigger.time);
    if (!start) return {};
    return wincal_RecordTimeText(icaltime_add(*start, trigger.duration));
}

// The reminders of the event's alarms (the first trigger of each): the
// audio slot (AALARM) takes the first audio alarm, the display slot
// (DALARM) the first other one, and a slot without an alarm of its kind
// takes the first alarm of all, so that a single alarm fills both.
void FillReminders(icalcomponent *event, tKAVO_Object *rec, const std::optional<icaltimetype> &start) {
    std::string audio, display, first;
    for (icalcomponent *alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); alarm != nullptr;
         alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (trigger == nullptr) continue;
        const std::string text = TriggerText(trigger, start);
        if (text.empty()) continue;
        icalproperty *action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
        const bool is_audio = action != nullptr && icalproperty_get_action(action) == ICAL_ACTION_AUDIO;
        std::string &kind = is_audio ? audio : display;
        if (kind.empty()) kind = text;
        if (first.empty()) first = text;
    }
    if (first.empty()) return;
    wincal_AppendWord(rec, EVENT_AALARM, (audio.empty() ? first : audio).c_str());
    wincal_AppendWord(rec, EVENT_DALARM, (display.empty() ? first : display).c_str());
}

}  // namespace

void wincal_FillVCalendarEvent(icalcomponent *event, tKAVO_Object *rec, const char *uid) {
    if (event == nullptr || rec == nullptr) return;
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  wincal_FillVCalendarEvent");
    wincal_WriteRecordHeader(rec, KAVO_ITEM_EVENT, uid);
    rec->all_day = 0;

    // Looked up before the walk: the component has one property position.
    // The start as the record carries it.
    icalproperty *dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    std::optional<icaltimetype> start;
    if (dtstart != nullptr) start = wincal_RecordTime(dtstart, event);

    bool start_is_date = false;
    bool end_is_date = false;
    std::optional<icalrecurrencetype> recurrence;
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
        switch (icalproperty_isa(p)) {
        case ICAL_ATTENDEE_PROPERTY: wincal_AppendAttendee(rec, EVENT_ATTENDEE, p); break;
        case ICAL_CATEGORIES_PROPERTY: wincal_AppendText(rec, EVENT_CATEGORIES, icalproperty_get_categories(p)); break;
        case ICAL_CLASS_PROPERTY: wincal_AppendText(rec, EVENT_CLASS, icalproperty_get_value_as_string(p)); break;
        case ICAL_DESCRIPTION_PROPERTY:
            wincal_AppendText(rec, EVENT_DESCRIPTION, icalproperty_get_description(p));
            break;
        case ICAL_LOCATION_PROPERTY: wincal_AppendText(rec, EVENT_LOCATION, icalproperty_get_location(p)); break;
        case ICAL_SUMMARY_PROPERTY: wincal_AppendText(rec, EVENT_SUMMARY, icalproperty_get_summary(p)); break;
        case ICAL_DTEND_PROPERTY: {
            std::string text = wincal_RecordTimeText(wincal_RecordTime(p, event));
            end_is_date = text.size() == 8;
            wincal_AppendWord(rec, EVENT_DTEND, text.c_str());
            break;
        }
        case ICAL_DTSTART_PROPERTY: {
            std::string text = wincal_RecordTimeText(wincal_RecordTime(p, event));
            start_is_date = text.size() == 8;
            wincal_AppendWord(rec, EVENT_DTSTART, text.c_str());
            break;
        }
        case ICAL_DURATION_PROPERTY: {
            if (!start) break;  // no start to count the end from
            std::string text = wincal_RecordTimeText(icaltime_add(*start, icalproperty_get_duration(p)));
            end_is_date = text.size() == 8;
            wincal_AppendWord(rec, EVENT_DTEND, text.c_str());
            break;
        }
        case ICAL_EXDATE_PROPERTY:
            wincal_AppendWord(rec, EVENT_EXDATE, wincal_RecordTimeText(wincal_RecordTime(p, event)).c_str());
            break;
        case ICAL_PRIORITY_PROPERTY:
            wincal_AppendNumber(rec, EVENT_PRIORITY, wincal_PriorityToVCal(icalproperty_get_priority(p)));
            break;
        case ICAL_STATUS_PROPERTY:
            wincal_AppendWord(rec, EVENT_STATUS, wincal_EventStatusWord(icalproperty_get_status(p)));
            break;
        case ICAL_RRULE_PROPERTY: recurrence = icalproperty_get_rrule(p); break;
        default: break;
        }
    }

    FillReminders(event, rec, start);
    if (recurrence) {
        if (dtstart != nullptr) wincal_RecurrenceForRecord(*recurrence, dtstart, event, *start);
        wincal_FillVCalendarRRule(start.value_or(icaltime_null_time()), *recurrence, wincal_Slot(rec, EVENT_RRULE));
    }
    rec->all_day = start_is_date && end_is_date ? 1 : 0;
}
