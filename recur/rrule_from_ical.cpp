// iCalendar recurrence of an item to legacy rule text in a host record.
#include <cstdio>
#include <new>

#include "common/prop.h"
#include "common/trace.h"
#include "recur/rrule_map.h"
#include "recur/rule_guard.h"
#include "recur/rule_alloc.h"
#include "recur/rule_generate.h"

namespace {

using recur::NewZeroed;

// Appends one number element; an element that cannot be allocated is left out.
void AppendNumber(ERG_Number **head, int32_t value)
{
    while (*head != nullptr) {
        head = &(*head)->next;
    }
    if (ERG_Number *number = NewZeroed<ERG_Number>()) {
        number->value = value;
        *head = number;
    }
}

ERG_NumberLevel *NewNumberLevel(int32_t interval, int32_t duration, int32_t value)
{
    ERG_NumberLevel *level = NewZeroed<ERG_NumberLevel>();
    if (level != nullptr) {
        level->interval = interval;
        level->duration = duration;
        AppendNumber(&level->items, value);
    }
    return level;
}

void BuildWeekly(ERG_Rule &rule, const icalrecurrencetype &recur)
{
    ERG_Weekly *weekly = NewZeroed<ERG_Weekly>();
    if (weekly == nullptr) return;
    weekly->interval = recur.interval;
    weekly->duration = recur.count;
    rule.kind = ERG_KIND_WEEKLY;
    rule.record = weekly;
    ERG_WeekdayGroup **tail = &weekly->groups;
    for (size_t i = 0; i < ICAL_BY_DAY_SIZE && recur.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        ERG_WeekdayGroup *group = NewZeroed<ERG_WeekdayGroup>();
        if (group == nullptr) continue;
        group->day = recur.by_day[i];
        *tail = group;
        tail = &group->next;
    }
}

// The rule tree for the recurrence; kind 0 when it has no legacy form.
void BuildRule(ERG_Rule &rule, const icaltimetype &start, const icalrecurrencetype &recur)
{
    switch (recur.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (ERG_Daily *daily = NewZeroed<ERG_Daily>()) {
            daily->interval = recur.interval;
            daily->duration = recur.count;
            rule.kind = ERG_KIND_DAILY;
            rule.record = daily;
        }
        break;
    case ICAL_WEEKLY_RECURRENCE:
        BuildWeekly(rule, recur);
        break;
    case ICAL_MONTHLY_RECURRENCE:
        if (ERG_NumberLevel *monthly = NewNumberLevel(recur.interval, recur.count, start.day)) {
            rule.kind = ERG_KIND_MONTHLY_DAY;
            rule.record = monthly;
        }
        break;
    case ICAL_YEARLY_RECURRENCE:
        if (ERG_NumberLevel *yearly = NewNumberLevel(recur.interval, recur.count, start.month)) {
            rule.kind = ERG_KIND_YEARLY_MONTH;
            rule.record = yearly;
            if (ERG_NumberLevel *day = NewNumberLevel(1, 1, start.day)) {
                yearly->nested_kind = ERG_KIND_MONTHLY_DAY;
                yearly->nested = day;
            }
        }
        break;
    default:
        break;
    }
}

// A recurrence without COUNT that ends on UNTIL keeps its end as a legacy
// end date, so that the rule does not come back as one without end. A date
// is written as that day at midnight ("20111231T000000"), which the legacy
// grammar reads as an end date; a UTC date-time keeps its 'Z'.
void SetEndDate(ERG_Rule &rule, const icalrecurrencetype &recur)
{
    if (rule.kind == ERG_KIND_NONE || recur.count != 0 || icaltime_is_null_time(recur.until)) {
        return;
    }
    const icaltimetype &until = recur.until;
    if (until.year < 0 || until.year > 9999) {
        return;
    }
    char text[ERG_END_DATE_MAX + 1];
    int length;
    if (until.is_date) {
        length = std::snprintf(text, sizeof text, "%04d%02d%02dT000000", until.year, until.month, until.day);
    } else {
        length = std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", until.year, until.month,
                               until.day, until.hour, until.minute, until.second,
                               icaltime_is_utc(until) ? "Z" : "");
    }
    if (length >= 15 && static_cast<size_t>(length) <= ERG_END_DATE_MAX) {
        std::snprintf(rule.end_date, sizeof rule.end_date, "%s", text);
    }
}

}  // namespace

void wincal_FillVCalendarRRule(const icaltimetype &start, const icalrecurrencetype &recur,
                               tKAVO_PropNode **slot)
{
    ERG_Rule rule{};
    recur::RuleGuard guard(&rule);
    BuildRule(rule, start, recur);
    SetEndDate(rule, recur);

    char text[ERG_TEXT_SIZE];
    const int result = ERG_Generate(&rule, text);
    if (result != ERG_OK) {
        if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  ERG_Generate failed (code=%d)", result);
        return;
    }
    if (slot == nullptr) {
        return;
    }
    try {
        if (tKAVO_PropNode *node = PROP_AddNode(slot)) {
            PROP_SetValueAnsi(text, node, 0, 0);
        }
    } catch (const std::bad_alloc &) {
        // The node stays without a value; nothing else to undo.
    }
}
