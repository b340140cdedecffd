// VTODO -> host record. Reminders, location and DURATION are not carried;
// all_day stays as the host supplied it.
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
void AppendTime(tKAVO_Object *rec, int slot, const icaltimetype &time) {
    wincal_AppendWord(rec, slot, wincal_RecordTimeText(time).c_str());
}
}  // namespace

void wincal_FillVCalendarTodo(icalcomponent *todo, tKAVO_Object *rec, const char *uid) {
    if (todo == nullptr || rec == nullptr) return;
    if (TRACE_Activity()) TRACE_Printf(0, "ZIZAROZIVE:  wincal_FillVCalendarTodo");
    wincal_WriteRecordHeader(rec, KAVO_ITEM_TASK, uid);

    std::optional<icalrecurrencetype> recurrence;
    auto append_time = [&](int slot, icalproperty *p) { AppendTime(rec, slot, wincal_RecordTime(p, todo)); };
    for (icalproperty *p = icalcomponent_get_first_property(todo, ICAL_ANY_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(todo, ICAL_ANY_PROPERTY)) {
        switch (icalproperty_isa(p)) {
        case ICAL_CATEGORIES_PROPERTY: wincal_AppendText(rec, TASK_CATEGORIES, icalproperty_get_categories(p)); break;
        case ICAL_CLASS_PROPERTY: wincal_AppendText(rec, TASK_CLASS, icalproperty_get_value_as_string(p)); break;
        case ICAL_DESCRIPTION_PROPERTY:
            wincal_AppendText(rec, TASK_DESCRIPTION, icalproperty_get_description(p));
            break;
        case ICAL_SUMMARY_PROPERTY: wincal_AppendText(rec, TASK_SUMMARY, icalproperty_get_summary(p)); break;
        case ICAL_COMPLETED_PROPERTY:
            AppendTime(rec, TASK_COMPLETED, icalproperty_get_completed(p));
            wincal_AppendWord(rec, TASK_STATUS, "COMPLETED");
            break;
        case ICAL_DTEND_PROPERTY: append_time(TASK_DTEND, p); break;
        case ICAL_DTSTART_PROPERTY: append_time(TASK_DTSTART, p); break;
        case ICAL_DUE_PROPERTY: append_time(TASK_DUE, p); break;
        case ICAL_EXDATE_PROPERTY: append_time(TASK_EXDATE, p); break;
        case ICAL_ATTENDEE_PROPERTY: wincal_AppendAttendee(rec, TASK_ATTENDEE, p); break;
        case ICAL_PRIORITY_PROPERTY:
            wincal_AppendNumber(rec, TASK_PRIORITY, wincal_PriorityToVCal(icalproperty_get_priority(p)));
            break;
        case ICAL_STATUS_PROPERTY:
            wincal_AppendWord(rec, TASK_STATUS, wincal_TaskStatusWord(icalproperty_get_status(p)));
            break;
        case ICAL_RRULE_PROPERTY: recurrence = icalproperty_get_rrule(p); break;
        default: break;
        }
    }

    if (recurrence) {
        // The start as the record carries it, and the rule as seen from it.
        icaltimetype start = icaltime_null_time();
        // Looked up after the walk, so a DTSTART that stands behind the RRULE is found too.
        // Without one the start stays the null time and the rule is mapped as libical read it.
        if (icalproperty *p = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY)) {
            start = wincal_RecordTime(p, todo);
            wincal_RecurrenceForRecord(*recurrence, p, todo, start);
        }
        wincal_FillVCalendarRRule(start, *recurrence, wincal_Slot(rec, TASK_RRULE));
    }
}
