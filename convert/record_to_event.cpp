// Host record -> VEVENT. Times from the host become floating local
// date-times (dates for an all-day event); each reminder becomes a VALARM
// with a relative trigger, minutes before (or after) the start.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/date.h"
#include "common/prop.h"
#include "common/trace.h"
#include "convert/conversions.h"
#include "convert/item_words.h"
#include "convert/record.h"
#include "convert/record_properties.h"
#include "convert/record_times.h"
#include "convert/reminder.h"
#include "convert/time_forms.h"

namespace {

void AddTime(icalcomponent *event, icalproperty_kind kind, const icaltimetype &time) {
    if (icalproperty *p = wincal_NewTimeProperty(kind, time)) icalcomponent_add_property(event, p);
}

// The date of the first eight characters of a raw record time.
std::optional<icaltimetype> RawDate(tKAVO_PropNode *node) {
    const char *raw = wincal_RawFirstValue(node);
    if (raw == nullptr || strnlen(raw, 8) < 8) return std::nullopt;
    return wincal_TimeFromRecordText(std::string(raw, 8).c_str());
}

// The day after which an all-day end text ends: its date, or the day after
// it when it names a time of that day (23:59 and the like).
std::optional<icaltimetype> AllDayEnd(tKAVO_PropNode *node) {
    std::optional<icaltimetype> end = RawDate(node);
    const char *raw = wincal_RawFirstValue(node);
    if (end && std::strlen(raw) >= 15 && std::strncmp(raw + 8, "T000000", 7) != 0) icaltime_adjust(&*end, 1, 0, 0, 0);
    return end;
}

// An all-day event runs from the date of the first eight characters of the
// raw start text to its end date when that lies after the start (a
// multi-day event), else for the start day alone. Without eight digits
// there is no date, and neither property is added.
std::optional<icaltimetype> AddAllDayDates(icalcomponent *event, tKAVO_PropNode *start_node, tKAVO_PropNode *end_node) {
    std::optional<icaltimetype> date = RawDate(start_node);
    if (!date) return std::nullopt;
    icaltimetype end = *date;
    icaltime_adjust(&end, 1, 0, 0, 0);
    if (std::optional<icaltimetype> given = end_node != nullptr ? AllDayEnd(end_node) : std::nullopt)
        if (icaltime_compare_date_only(*given, *date) > 0) end = *given;
    AddTime(event, ICAL_DTSTART_PROPERTY, *date);
    AddTime(event, ICAL_DTEND_PROPERTY, end);
    return date;
}

// A time that is no real date and time (the null time among them) adds
// nothing.
std::optional<icaltimetype> WritableTime(const icaltimetype &time) {
    if (!wincal_IsWritableTime(time)) return std::nullopt;
    return time;
}

// The slot's date (a trailing Z taken as UTC) as a floating local date-time.
// An unreadable date gives the no-date value, 45010101T000000.
std::optional<icaltimetype> FloatingLocalTime(tKAVO_PropNode *node) {
    std::string text = DATE_ToText(PROP_GetDate(node), true, true, true);
    return WritableTime(icaltime_from_string(text.c_str()));
}

// The days a UTC start text moved on its way to local time.
int DaysMoved(tKAVO_PropNode *start_node, const icaltimetype &local_start) {
    const char *raw = wincal_RawFirstValue(start_node);
    std::optional<icaltimetype> given = wincal_TimeFromRecordText(raw);
    if (!given || !icaltime_is_utc(*given)) return 0;
    return wincal_DaysMoved(*given, local_start);
}

// The first item of a reminder value: vCalendar follows the run time with
// snooze time, repeat count and the sound or text, separated by ';'.
std::string ReminderTime(tKAVO_PropNode *node) {
    if (node == nullptr) return {};
    std::vector<std::string> items = PROP_GetValueItemsUtf8(node, 0, u";");
    return items.empty() ? std::string() : items.front();
}

icaltriggertype MinutesBefore(int minutes) {
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_null_duration();
    trigger.duration.is_neg = minutes >= 0 ? 1 : 0;  // a reminder after the start counts forward
    trigger.duration.minutes = static_cast<unsigned int>(minutes >= 0 ? minutes : -minutes);
    return trigger;
}

// The display reminder (DALARM) and the audio reminder (AALARM): one
// display alarm when only one is readable or both fall at the same time,
// else one alarm each.
void AddReminders(icalcomponent *event, const tKAVO_Object *rec) {
    tKAVO_PropNode *start_node = wincal_SlotNode(rec, EVENT_DTSTART);
    // Without a start the reminder has nothing to count back from.
    if (start_node == nullptr) return;
    DATE_Value start;
    start.date = PROP_GetDate(start_node);
    start.status = DATE_Status::Valid;
    auto minutes_of = [&](int slot) -> std::optional<int> {
        const std::string text = ReminderTime(wincal_SlotNode(rec, slot));
        if (text.empty()) return std::nullopt;
        return wincal_ReminderMinutes(start, text.c_str());
    };
    const std::optional<int> audio = minutes_of(EVENT_AALARM);
    const std::optional<int> display = minutes_of(EVENT_DALARM);
    if (audio && display && *audio != *display) {
        wincal_AddAlarm(event, ICAL_ACTION_DISPLAY, MinutesBefore(*display));
        wincal_AddAlarm(event, ICAL_ACTION_AUDIO, MinutesBefore(*audio));
    } else if (audio || display) {
        wincal_AddAlarm(event, ICAL_ACTION_DISPLAY, MinutesBefore(audio ? *audio : *display));
    }
}

}  // namespace

void wincal_FilliCalendarEvent(const tKAVO_Object *rec, icalcomponent *event) {
    if (rec == nullptr || event == nullptr) return;
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  wincal_FilliCalendarEvent");

    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_CATEGORIES)) wincal_AddCategoriesProperties(event, n);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_DESCRIPTION)) wincal_AddDescriptionProperty(event, n);

    // The start as added: the form that UNTIL and EXDATE take as well.
    std::optional<icaltimetype> start;
    int days_moved = 0;
    if (rec->all_day != 0) {
        if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_DTSTART))
            start = AddAllDayDates(event, n, wincal_SlotNode(rec, EVENT_DTEND));
    } else {
        // An empty or unreadable end is no end: the event has none.
        if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_DTEND); n != nullptr && PROP_GetDate(n) != DATE_NONE)
            if (auto end = FloatingLocalTime(n)) AddTime(event, ICAL_DTEND_PROPERTY, *end);
        if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_DTSTART)) {
            start = FloatingLocalTime(n);
            if (start) {
                AddTime(event, ICAL_DTSTART_PROPERTY, *start);
                days_moved = DaysMoved(n, *start);
            }
        }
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
        AddReminders(event, rec);

    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_RRULE))
        wincal_AddRecurrenceProperty(event, n, start, days_moved);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_EXDATE)) wincal_AddExceptionDates(event, n, start);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_ATTENDEE)) wincal_AddAttendeeProperties(event, n);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, EVENT_ATTACH)) wincal_AddAttachProperty(event, n);
}
