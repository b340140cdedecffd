// Host record -> VEVENT. Times from the host become floating local
// date-times (dates for an all-day event); the reminder becomes a VALARM
// with a relative trigger, minutes before the start.
#include <cstring>
#include <optional>
#include <string>

#include "common/date.h"
#include "common/prop.h"
#include "common/trace.h"
#include "convert/conversions.h"
#include "convert/item_words.h"
#include "convert/record.h"
#include "convert/record_properties.h"
#include "convert/record_times.h"
#include "convert/reminder.h"

namespace {

void AddTime(icalcomponent *event, icalproperty_kind kind, const icaltimetype &time)
{
    if (icalproperty *p = wincal_NewTimeProperty(kind, time)) icalcomponent_add_property(event, p);
}

// An all-day event lasts exactly its start day: DTSTART the date of the
// first eight characters of the raw start text, DTEND the day after. Without
// eight digits there is no date, and neither property is added.
void AddAllDayDates(icalcomponent *event, tKAVO_PropNode *start_node)
{
    const char *raw = wincal_RawFirstValue(start_node);
    if (raw == nullptr || strnlen(raw, 8) < 8) return;
    std::string date_text(raw, 8);
    std::optional<icaltimetype> date = wincal_TimeFromRecordText(date_text.c_str());
    if (!date) return;
    icaldurationtype one_day = icaldurationtype_null_duration();
    one_day.days = 1;
    AddTime(event, ICAL_DTSTART_PROPERTY, *date);
    AddTime(event, ICAL_DTEND_PROPERTY, icaltime_add(*date, one_day));
}

// A time that is no real date and time (the null time among them) adds
// nothing.
std::optional<icaltimetype> WritableTime(const icaltimetype &time)
{
    if (!wincal_IsWritableTime(time)) return std::nullopt;
    return time;
}

// The slot's date (a trailing Z taken as UTC) as a floating local date-time.
// An unreadable date gives the no-date value, 45010101T000000.
std::optional<icaltimetype> FloatingLocalTime(tKAVO_PropNode *node)
{
    std::string text = DATE_ToText(PROP_GetDate(node), true, true, true);
    return WritableTime(icaltime_from_string(text.c_str()));
}

void AddReminder(icalcomponent *event, const tKAVO_Object *rec)
{
    tKAVO_PropNode *aalarm = wincal_SlotNode(rec, EVENT_AALARM);
    tKAVO_PropNode *reminder_node = aalarm != nullptr ? aalarm : wincal_SlotNode(rec, EVENT_DALARM);
    std::string reminder = PROP_GetValueAnsi(reminder_node, 0);
    if (reminder.empty()) return;
    // Without a start the reminder has nothing to count back from.
    tKAVO_PropNode *start_node = wincal_SlotNode(rec, EVENT_DTSTART);
    if (start_node == nullptr) return;
    DATE_Value start;
    start.date = PROP_GetDate(start_node);
    start.status = DATE_Status::Valid;
    std::optional<int> minutes = wincal_ReminderMinutes(start, reminder.c_str());
    if (!minutes) return;
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_null_duration();
    trigger.duration.is_neg = 1;
    trigger.duration.minutes = static_cast<unsigned int>(*minutes);
    wincal_AddDisplayAlarm(event, trigger);
}

}  // namespace

void wincal_FilliCalendarEvent(const tKAVO_Object *rec, icalcomponent *event)
{
    if (rec == nullptr || event == nullptr) return;
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  wincal_FilliCalendarEvent");

    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_CATEGORIES))
        wincal_AddTextProperty(event, ICAL_CATEGORIES_PROPERTY, n, true);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_DESCRIPTION))
        wincal_AddTextProperty(event, ICAL_DESCRIPTION_PROPERTY, n, false);

    if (rec->all_day != 0) {
        if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_DTSTART)) AddAllDayDates(event, n);
    } else {
        if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_DTEND))
            if (auto end = FloatingLocalTime(n)) AddTime(event, ICAL_DTEND_PROPERTY, *end);
        if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_DTSTART))
            if (auto start = FloatingLocalTime(n)) AddTime(event, ICAL_DTSTART_PROPERTY, *start);
    }

    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_PRIORITY)) wincal_AddPriorityProperty(event, n);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_STATUS)) {
        icalproperty_status status = wincal_EventStatusFromWord(PROP_GetValueAnsi(n, 0).c_str());
        if (status != ICAL_STATUS_NONE) icalcomponent_add_property(event, icalproperty_new_status(status));
    }
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_SUMMARY))
        wincal_AddTextProperty(event, ICAL_SUMMARY_PROPERTY, n, false);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_CLASS)) wincal_AddClassProperty(event, n);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_LOCATION))
        wincal_AddTextProperty(event, ICAL_LOCATION_PROPERTY, n, true);

    if (wincal_SlotNode(rec, EVENT_AALARM) != nullptr || wincal_SlotNode(rec, EVENT_DALARM) != nullptr)
        AddReminder(event, rec);

    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_RRULE)) wincal_AddRecurrenceProperty(event, n);
    // The raw text as it comes, without zone conversion; a text libical
    // cannot read adds nothing rather than the null time.
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_EXDATE)) {
        if (const char *raw = wincal_RawFirstValue(n))
            if (auto time = WritableTime(icaltime_from_string(raw))) AddTime(event, ICAL_EXDATE_PROPERTY, *time);
    }
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_ATTENDEE))
        wincal_AddTextProperty(event, ICAL_ATTENDEE_PROPERTY, n, true);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_ATTACH)) wincal_AddAttachProperty(event, n);
}
