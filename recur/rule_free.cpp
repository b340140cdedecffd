// Releasing rule trees: each record owns its list and its nested record.
#include "recur/rule.h"
#include "recur/rule_alloc.h"

namespace {

void FreeWeekdayGroups(ERG_WeekdayGroup *group) {
    while (group != nullptr) {
        // The link is read before the group is released, because the group must not be touched
        // after KAVO_Free.
        ERG_WeekdayGroup *next = group->next;
        recur::FreeList(group->times);
        KAVO_Free(group);
        group = next;
    }
}

void FreeOccurrenceGroups(ERG_OccurrenceGroup *group) {
    while (group != nullptr) {
        ERG_OccurrenceGroup *next = group->next;
        recur::FreeList(group->occurrences);
        recur::FreeList(group->weekdays);
        recur::FreeList(group->times);
        KAVO_Free(group);
        group = next;
    }
}

}  // namespace

// Works from the leaves up: the lists, then the nested record, then the record itself. kind must
// be the kind the record was allocated for, since it selects the cast. A null record ends the
// recursion.
void ERG_FreeRecord(int32_t kind, void *record) {
    if (record == nullptr) {
        return;
    }
    switch (kind) {
    case ERG_KIND_DAILY: {
        auto *daily = static_cast<ERG_Daily *>(record);
        recur::FreeList(daily->times);
        // The parser nests only a minutely record here, which owns nothing, so a plain KAVO_Free
        // does where the monthly and yearly kinds recurse.
        KAVO_Free(daily->nested);
        break;
    }
    case ERG_KIND_WEEKLY: {
        auto *weekly = static_cast<ERG_Weekly *>(record);
        FreeWeekdayGroups(weekly->groups);
        KAVO_Free(weekly->nested);
        break;
    }
    case ERG_KIND_MONTHLY_POS: {
        auto *monthly = static_cast<ERG_MonthlyPos *>(record);
        FreeOccurrenceGroups(monthly->groups);
        ERG_FreeRecord(monthly->nested_kind, monthly->nested);
        break;
    }
    case ERG_KIND_MONTHLY_DAY:
    case ERG_KIND_YEARLY_MONTH:
    case ERG_KIND_YEARLY_DAY: {
        auto *level = static_cast<ERG_NumberLevel *>(record);
        recur::FreeList(level->items);
        ERG_FreeRecord(level->nested_kind, level->nested);
        break;
    }
    default:  // minutely: nothing owned
        break;
    }
    KAVO_Free(record);
}

// Releases the tree but neither rule itself nor its end_date. Resetting kind and record makes a
// second call do nothing.
void ERG_FreeRule(ERG_Rule *rule) {
    if (rule == nullptr) {
        return;
    }
    ERG_FreeRecord(rule->kind, rule->record);
    rule->kind = ERG_KIND_NONE;
    rule->record = nullptr;
}
