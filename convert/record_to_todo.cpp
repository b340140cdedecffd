// Host record -> VTODO. Date texts pass to libical as the host wrote them
// (date, floating or UTC, no zone conversion); a reminder becomes an
// absolute UTC trigger (a floating reminder time is local time). The
// STATUS slot is not read.
#include <optional>
#include <string>
#include <vector>

#include "common/prop.h"
#include "common/trace.h"
#include "convert/conversions.h"
#include "convert/record.h"
#include "convert/record_properties.h"
#include "convert/record_times.h"
#include "convert/time_forms.h"

namespace {

// A slot's raw date text in one of the three record forms; a slot without
// a value or with any other text adds no property.
std::optional<icaltimetype> RawTime(tKAVO_PropNode *node) {
    return wincal_TimeFromRecordText(wincal_RawFirstValue(node));
}

// A reminder time: UTC as it stands, a floating time as local time.
std::optional<icaltimetype> ReminderTime(tKAVO_PropNode *node) {
    if (node == nullptr) return std::nullopt;
    std::vector<std::string> items = PROP_GetValueItemsUtf8(node, 0, u";");
    if (items.empty()) return std::nullopt;
    std::optional<icaltimetype> time = wincal_TimeFromRecordText(items.front().c_str());
    if (!time || time->is_date) return std::nullopt;
    return wincal_LocalToUtc(*time);
}

// COMPLETED is UTC: a Z is appended unless the text ends in one already.
std::optional<icaltimetype> UtcTime(std::string text) {
    if (text.empty()) return std::nullopt;
    if (text.back() != 'Z') text += 'Z';
    return wincal_TimeFromRecordText(text.c_str());
}

void AddTime(icalcomponent *todo, icalproperty_kind kind, const std::optional<icaltimetype> &time) {
    if (!time) return;
    if (icalproperty *p = wincal_NewTimeProperty(kind, *time)) icalcomponent_add_property(todo, p);
}

icaltriggertype AbsoluteTrigger(const icaltimetype &when) {
    icaltriggertype trigger;
    trigger.time = when;
    trigger.duration = icaldurationtype_null_duration();
    return trigger;
}

// As for events: one display alarm, or a display and an audio alarm when
// the two reminders fall at different times; absolute UTC triggers.
void AddReminders(icalcomponent *todo, const tKAVO_Object *rec) {
    const std::optional<icaltimetype> audio = ReminderTime(wincal_SlotNode(rec, TASK_AALARM));
    const std::optional<icaltimetype> display = ReminderTime(wincal_SlotNode(rec, TASK_DALARM));
    if (audio && display && icaltime_compare(*audio, *display) != 0) {
        wincal_AddAlarm(todo, ICAL_ACTION_DISPLAY, AbsoluteTrigger(*display));
        wincal_AddAlarm(todo, ICAL_ACTION_AUDIO, AbsoluteTrigger(*audio));
    } else if (audio || display) {
        wincal_AddAlarm(todo, ICAL_ACTION_DISPLAY, AbsoluteTrigger(audio ? *audio : *display));
    }
}

}  // namespace

void wincal_FilliCalendarTodo(const tKAVO_Object *rec, icalcomponent *todo) {
    if (rec == nullptr || todo == nullptr) return;
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  wincal_FilliCalendarTodo");

    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_CATEGORIES)) wincal_AddCategoriesProperties(todo, n);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_COMPLETED)) {
        const char *raw = wincal_RawFirstValue(n);
        AddTime(todo, ICAL_COMPLETED_PROPERTY, UtcTime(raw != nullptr ? raw : ""));
    }
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_DESCRIPTION)) wincal_AddDescriptionProperty(todo, n);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_DUE)) AddTime(todo, ICAL_DUE_PROPERTY, RawTime(n));
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_DTEND)) AddTime(todo, ICAL_DTEND_PROPERTY, RawTime(n));
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_PRIORITY)) wincal_AddPriorityProperty(todo, n);
    // The start as the host wrote it: the form that UNTIL and EXDATE take.
    std::optional<icaltimetype> start;
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_DTSTART)) {
        start = RawTime(n);
        AddTime(todo, ICAL_DTSTART_PROPERTY, start);
    }
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_SUMMARY))
        wincal_AddTextProperty(todo, ICAL_SUMMARY_PROPERTY, n, false);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_CLASS)) wincal_AddClassProperty(todo, n);

    if (wincal_SlotNode(rec, TASK_AALARM) != nullptr || wincal_SlotNode(rec, TASK_DALARM) != nullptr)
        AddReminders(todo, rec);

    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_RRULE)) wincal_AddRecurrenceProperty(todo, n, start, 0);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_EXDATE)) wincal_AddExceptionDates(todo, n, start);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_ATTENDEE)) wincal_AddAttendeeProperties(todo, n);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_ATTACH)) wincal_AddAttachProperty(todo, n);
}
