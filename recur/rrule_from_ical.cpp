// iCalendar recurrence of an item to legacy rule text in a host record.
#include <cstdio>
#include <new>
#include <vector>

#include "common/prop.h"
#include "common/trace.h"
#include "recur/rrule_map.h"
#include "recur/rrule_shape.h"
#include "recur/rule_alloc.h"
#include "recur/rule_generate.h"
#include "recur/rule_guard.h"

namespace {

using recur::NewZeroed;
using recur::RRuleShape;

// Appends one number element; an element that cannot be allocated is left out.
void AppendNumber(ERG_Number **head, int32_t value) {
    while (*head != nullptr) {
        head = &(*head)->next;
    }
    if (ERG_Number *number = NewZeroed<ERG_Number>()) {
        number->value = value;
        *head = number;
    }
}

void AppendNumbers(ERG_Number **head, const std::vector<int> &values) {
    for (int value : values) {
        AppendNumber(head, value);
    }
}

ERG_NumberLevel *NewNumberLevel(int32_t interval, int32_t duration, const std::vector<int> &values) {
    ERG_NumberLevel *level = NewZeroed<ERG_NumberLevel>();
    if (level != nullptr) {
        level->interval = interval;
        level->duration = duration;
        AppendNumbers(&level->items, values);
    }
    return level;
}

void HangTop(ERG_Rule &rule, int32_t kind, void *record) {
    if (record != nullptr) {
        rule.kind = kind;
        rule.record = record;
    }
}

ERG_Weekly *NewWeekly(int32_t interval, int32_t duration, const std::vector<int> &days) {
    ERG_Weekly *weekly = NewZeroed<ERG_Weekly>();
    if (weekly == nullptr) return nullptr;
    weekly->interval = interval;
    weekly->duration = duration;
    ERG_WeekdayGroup **tail = &weekly->groups;
    for (int day : days) {
        ERG_WeekdayGroup *group = NewZeroed<ERG_WeekdayGroup>();
        if (group == nullptr) continue;
        group->day = day;
        *tail = group;
        tail = &group->next;
    }
    return weekly;
}

// One occurrence group per set of weekdays, with every position that has
// exactly those weekdays: 1MO,1WE,3MO,3WE gives "1+ 3+ MO WE".
ERG_MonthlyPos *NewMonthlyPos(int32_t interval, int32_t duration, const std::vector<recur::Position> &positions) {
    struct Group {
        std::vector<int> ordinals, days;
    };
    std::vector<int> ordinals;
    std::vector<std::vector<int>> days_of;
    for (const recur::Position &p : positions) {
        size_t i = 0;
        while (i < ordinals.size() && ordinals[i] != p.ordinal) ++i;
        if (i == ordinals.size()) {
            ordinals.push_back(p.ordinal);
            days_of.emplace_back();
        }
        days_of[i].push_back(p.day);
    }
    std::vector<Group> groups;
    for (size_t i = 0; i < ordinals.size(); ++i) {
        size_t g = 0;
        while (g < groups.size() && !recur::SameDays(groups[g].days, days_of[i])) ++g;
        if (g == groups.size()) groups.push_back({{}, days_of[i]});
        groups[g].ordinals.push_back(ordinals[i]);
    }

    ERG_MonthlyPos *monthly = NewZeroed<ERG_MonthlyPos>();
    if (monthly == nullptr) return nullptr;
    monthly->interval = interval;
    monthly->duration = duration;
    ERG_OccurrenceGroup **tail = &monthly->groups;
    for (const Group &g : groups) {
        ERG_OccurrenceGroup *group = NewZeroed<ERG_OccurrenceGroup>();
        if (group == nullptr) continue;
        *tail = group;
        tail = &group->next;
        AppendNumbers(&group->occurrences, g.ordinals);
        ERG_Weekday **days = &group->weekdays;
        for (int day : g.days) {
            if (ERG_Weekday *weekday = NewZeroed<ERG_Weekday>()) {
                weekday->day = day;
                *days = weekday;
                days = &weekday->next;
            }
        }
    }
    return monthly;
}

// The rule on the start's day: the frequency with its interval and count,
// the weekdays of a weekly rule, a monthly rule on the start's day of the
// month and a yearly rule on the start's month and day. Every other part
// of the recurrence is left out.
void BuildStartDayRule(ERG_Rule &rule, const icaltimetype &start, const icalrecurrencetype &recur, int32_t duration) {
    switch (recur.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (ERG_Daily *daily = NewZeroed<ERG_Daily>()) {
            daily->interval = recur.interval;
            daily->duration = duration;
            HangTop(rule, ERG_KIND_DAILY, daily);
        }
        break;
    case ICAL_WEEKLY_RECURRENCE: {
        // Positioned weekdays have no weekly legacy form and are left out.
        std::vector<int> days;
        for (size_t i = 0; i < ICAL_BY_DAY_SIZE && recur.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            days.push_back(recur.by_day[i]);
        }
        HangTop(rule, ERG_KIND_WEEKLY, NewWeekly(recur.interval, duration, days));
        break;
    }
    case ICAL_MONTHLY_RECURRENCE:
        HangTop(rule, ERG_KIND_MONTHLY_DAY, NewNumberLevel(recur.interval, duration, {start.day}));
        break;
    case ICAL_YEARLY_RECURRENCE:
        if (ERG_NumberLevel *yearly = NewNumberLevel(recur.interval, duration, {start.month})) {
            HangTop(rule, ERG_KIND_YEARLY_MONTH, yearly);
            if (ERG_NumberLevel *day = NewNumberLevel(1, 1, {start.day})) {
                yearly->nested_kind = ERG_KIND_MONTHLY_DAY;
                yearly->nested = day;
            }
        }
        break;
    default: break;
    }
}

// The day level of a yearly rule: the named days of the month, the named
// positions, or the start's day. Its duration is the number of days it
// gives in a month.
void HangYearlyDays(ERG_NumberLevel &yearly, const icaltimetype &start, const RRuleShape &shape) {
    if (!shape.positions.empty()) {
        const auto count = static_cast<int32_t>(shape.positions.size());
        if (ERG_MonthlyPos *positions = NewMonthlyPos(1, count, shape.positions)) {
            yearly.nested_kind = ERG_KIND_MONTHLY_POS;
            yearly.nested = positions;
        }
        return;
    }
    const std::vector<int> days = shape.month_days.empty() ? std::vector<int>{start.day} : shape.month_days;
    if (ERG_NumberLevel *level = NewNumberLevel(1, static_cast<int32_t>(days.size()), days)) {
        yearly.nested_kind = ERG_KIND_MONTHLY_DAY;
        yearly.nested = level;
    }
}

// The rule tree of a recurrence that the legacy grammar can say.
void BuildSameDaysRule(ERG_Rule &rule, const icaltimetype &start, const icalrecurrencetype &recur,
                       const RRuleShape &shape, int32_t duration) {
    const int32_t interval = recur.interval;
    switch (shape.form) {
    case recur::RRuleForm::kDaily: BuildStartDayRule(rule, start, recur, duration); break;
    case recur::RRuleForm::kWeekdays:
        HangTop(rule, ERG_KIND_WEEKLY, NewWeekly(interval, duration, shape.weekdays));
        break;
    case recur::RRuleForm::kMonthlyPositions:
        HangTop(rule, ERG_KIND_MONTHLY_POS, NewMonthlyPos(interval, duration, shape.positions));
        break;
    case recur::RRuleForm::kMonthlyDays: {
        const std::vector<int> days = shape.month_days.empty() ? std::vector<int>{start.day} : shape.month_days;
        HangTop(rule, ERG_KIND_MONTHLY_DAY, NewNumberLevel(interval, duration, days));
        break;
    }
    case recur::RRuleForm::kYearlyMonths:
        if (shape.months.empty()) {
            BuildStartDayRule(rule, start, recur, duration);
        } else if (ERG_NumberLevel *yearly = NewNumberLevel(interval, duration, shape.months)) {
            HangTop(rule, ERG_KIND_YEARLY_MONTH, yearly);
            HangYearlyDays(*yearly, start, shape);
        }
        break;
    case recur::RRuleForm::kYearlyDays:
        HangTop(rule, ERG_KIND_YEARLY_DAY, NewNumberLevel(interval, duration, shape.year_days));
        break;
    case recur::RRuleForm::kNone: break;
    }
}

// An UNTIL becomes the legacy end date without a duration token, which the
// legacy grammar reads as "until". A date is written as the end of that
// day ("20111231T235959"): the rule includes the whole day, also when it
// starts later than midnight; a date-time keeps its 'Z' when it is UTC. An UNTIL outside four-digit
// years is left out.
void SetEndDate(ERG_Rule &rule, const icalrecurrencetype &recur) {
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
        length = std::snprintf(text, sizeof text, "%04d%02d%02dT235959", until.year, until.month, until.day);
    } else {
        length = std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", until.year, until.month, until.day,
                               until.hour, until.minute, until.second, icaltime_is_utc(until) ? "Z" : "");
    }
    if (length >= 15 && static_cast<size_t>(length) <= ERG_END_DATE_MAX) {
        std::snprintf(rule.end_date, sizeof rule.end_date, "%s", text);
    }
}

// Count 0 and no UNTIL repeat without end (#0); with UNTIL the duration
// stays the default, so that no duration token is written.
int32_t DurationOf(const icalrecurrencetype &recur) {
    if (recur.count == 0 && !icaltime_is_null_time(recur.until)) {
        return ERG_DEFAULT_DURATION;
    }
    return recur.count;
}

// Generates the rule built by build; ERG_OK or the generator's result.
template <class Build>
int Generate(const icalrecurrencetype &recur, char (&text)[ERG_TEXT_SIZE], Build build) {
    ERG_Rule rule{};
    recur::RuleGuard guard(&rule);
    build(rule);
    SetEndDate(rule, recur);
    return ERG_Generate(&rule, text, ERG_LastDay::kLD);
}

void TraceLeftOut(const icalrecurrencetype &recur) {
    if (!TRACE_Errors()) return;
    icalrecurrencetype copy = recur;
    const char *rrule = icalrecurrencetype_as_string(&copy);
    TRACE_Printf(0, "KAVO:  ERG rule parts without a legacy form left out: '%s'", rrule != nullptr ? rrule : "");
}

}  // namespace

void wincal_FillVCalendarRRule(const icaltimetype &start, const icalrecurrencetype &recur, tKAVO_PropNode **slot) {
    char text[ERG_TEXT_SIZE];
    int result = ERG_ERR_KIND;
    try {
        const int32_t duration = DurationOf(recur);
        const RRuleShape shape = recur::ShapeOf(recur);
        if (shape.form != recur::RRuleForm::kNone) {
            result = Generate(recur, text,
                              [&](ERG_Rule &rule) { BuildSameDaysRule(rule, start, recur, shape, duration); });
        }
        // What the grammar cannot say, within its bound, keeps the rule on
        // the start's day (or fails as that rule does).
        if (result != ERG_OK && (shape.form == recur::RRuleForm::kNone || result == ERG_ERR_TOO_LONG)) {
            result = Generate(recur, text, [&](ERG_Rule &rule) { BuildStartDayRule(rule, start, recur, duration); });
            if (result == ERG_OK) TraceLeftOut(recur);
        }
    } catch (const std::bad_alloc &) {
        result = ERG_ERR_KIND;  // as for a record that cannot be allocated
    }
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
