// Host record -> VTODO. Date texts pass to libical as the host wrote them
// (date, floating or UTC, no zone conversion); the reminder becomes an
// absolute UTC trigger. The STATUS slot is not read.
#include <optional>
#include <string>

#include "common/prop.h"
#include "common/trace.h"
#include "convert/conversions.h"
#include "convert/record.h"
#include "convert/record_properties.h"
#include "convert/record_times.h"

namespace {

// A slot's raw date text in one of the three record forms; a slot without
// a value or with any other text adds no property.
std::optional<icaltimetype> RawTime(tKAVO_PropNode *node)
{
    return wincal_TimeFromRecordText(wincal_RawFirstValue(node));
}

// The text taken as UTC: a Z is appended unless it ends in one already.
std::optional<icaltimetype> UtcTime(std::string text)
{
    if (text.empty()) return std::nullopt;
    if (text.back() != 'Z') text += 'Z';
    return wincal_TimeFromRecordText(text.c_str());
}

void AddTime(icalcomponent *todo, icalproperty_kind kind, const std::optional<icaltimetype> &time)
{
    if (!time) return;
    if (icalproperty *p = wincal_NewTimeProperty(kind, *time)) icalcomponent_add_property(todo, p);
}

void AddReminder(icalcomponent *todo, const tKAVO_Object *rec)
{
    tKAVO_PropNode *aalarm = wincal_SlotNode(rec, TASK_AALARM);
    tKAVO_PropNode *reminder_node = aalarm != nullptr ? aalarm : wincal_SlotNode(rec, TASK_DALARM);
    std::optional<icaltimetype> when = UtcTime(PROP_GetValueAnsi(reminder_node, 0));
    if (!when) return;
    icaltriggertype trigger;
    trigger.time = *when;
    trigger.duration = icaldurationtype_null_duration();
    wincal_AddDisplayAlarm(todo, trigger);
}

}  // namespace

void wincal_FilliCalendarTodo(const tKAVO_Object *rec, icalcomponent *todo)
{
    if (rec == nullptr || todo == nullptr) return;
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  wincal_FilliCalendarTodo");

    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_CATEGORIES))
        wincal_AddTextProperty(todo, ICAL_CATEGORIES_PROPERTY, n, true);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_COMPLETED)) {
        const char *raw = wincal_RawFirstValue(n);
        AddTime(todo, ICAL_COMPLETED_PROPERTY, UtcTime(raw != nullptr ? raw : ""));
    }
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_DESCRIPTION))
        wincal_AddTextProperty(todo, ICAL_DESCRIPTION_PROPERTY, n, false);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_DUE))
        AddTime(todo, ICAL_DUE_PROPERTY, RawTime(n));
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_DTEND))
        AddTime(todo, ICAL_DTEND_PROPERTY, RawTime(n));
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_PRIORITY)) wincal_AddPriorityProperty(todo, n);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_DTSTART))
        AddTime(todo, ICAL_DTSTART_PROPERTY, RawTime(n));
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_SUMMARY))
        wincal_AddTextProperty(todo, ICAL_SUMMARY_PROPERTY, n, false);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_CLASS)) wincal_AddClassProperty(todo, n);

    if (wincal_SlotNode(rec, TASK_AALARM) != nullptr || wincal_SlotNode(rec, TASK_DALARM) != nullptr)
        AddReminder(todo, rec);

    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_RRULE)) wincal_AddRecurrenceProperty(todo, n);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_EXDATE))
        AddTime(todo, ICAL_EXDATE_PROPERTY, RawTime(n));
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_ATTENDEE))
        wincal_AddTextProperty(todo, ICAL_ATTENDEE_PROPERTY, n, true);
    if (tKAVO_PropNode *n = wincal_SlotNode(rec, TASK_ATTACH)) wincal_AddAttachProperty(todo, n);
}
