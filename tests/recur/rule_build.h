// Building rule trees by hand for generator tests; every block comes from
// KAVO_Alloc like the parser's, so ERG_FreeRule releases them.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "recur/rule.h"
#include "recur/rule_alloc.h"

namespace recur_test {

// The flag may be left out: {9, 0} is unflagged and {9, 0, true} is flagged.
struct TimeArg {
    int hour, minute;
    bool flag = false;
};
struct NumberArg {
    int value;
    bool flag = false;
};

// Links the nodes in argument order; an empty list gives null.
inline ERG_Time *Times(std::initializer_list<TimeArg> args) {
    ERG_Time *head = nullptr, **tail = &head;
    for (const TimeArg &s : args) {
        ERG_Time *t = recur::NewZeroed<ERG_Time>();
        *t = {s.hour, s.minute, static_cast<uint8_t>(s.flag), nullptr};
        *tail = t;
        // tail points at the link to fill next, first head and then each node's next, so the first
        // node needs no special case.
        tail = &t->next;
    }
    return head;
}

inline ERG_Number *Numbers(std::initializer_list<NumberArg> args) {
    ERG_Number *head = nullptr, **tail = &head;
    for (const NumberArg &s : args) {
        ERG_Number *n = recur::NewZeroed<ERG_Number>();
        *n = {s.value, static_cast<uint8_t>(s.flag), nullptr};
        *tail = n;
        tail = &n->next;
    }
    return head;
}

inline ERG_Weekday *Weekdays(std::initializer_list<NumberArg> args) {
    ERG_Weekday *head = nullptr, **tail = &head;
    for (const NumberArg &s : args) {
        ERG_Weekday *d = recur::NewZeroed<ERG_Weekday>();
        *d = {s.value, static_cast<uint8_t>(s.flag), nullptr};
        *tail = d;
        tail = &d->next;
    }
    return head;
}

// A chain is built from the inside out: WeekdayGroup(2, nullptr, WeekdayGroup(4)) gives day 2
// followed by day 4.
inline ERG_WeekdayGroup *WeekdayGroup(int day, ERG_Time *times = nullptr, ERG_WeekdayGroup *next = nullptr) {
    ERG_WeekdayGroup *g = recur::NewZeroed<ERG_WeekdayGroup>();
    *g = {day, 0, times, next};
    return g;
}

// The group takes over the three lists; a list handed to two groups would be freed twice.
inline ERG_OccurrenceGroup *OccurrenceGroup(ERG_Number *occurrences, ERG_Weekday *weekdays, ERG_Time *times,
                                            ERG_OccurrenceGroup *next = nullptr) {
    ERG_OccurrenceGroup *g = recur::NewZeroed<ERG_OccurrenceGroup>();
    *g = {occurrences, weekdays, times, next};
    return g;
}

inline ERG_Minutely *Minutely(int interval, int duration) {
    ERG_Minutely *r = recur::NewZeroed<ERG_Minutely>();
    *r = {interval, duration};
    return r;
}

// The arguments are not in field order: times comes last but one here and second in the record.
// The braces fill fields by position, so a reordered ERG_Daily needs a change here too.
inline ERG_Daily *Daily(int interval, int duration, ERG_Time *times = nullptr, ERG_Minutely *nested = nullptr) {
    ERG_Daily *r = recur::NewZeroed<ERG_Daily>();
    *r = {interval, times, duration, 0, nested};
    return r;
}

inline ERG_Weekly *Weekly(int interval, int duration, ERG_WeekdayGroup *groups = nullptr,
                          ERG_Minutely *nested = nullptr) {
    ERG_Weekly *r = recur::NewZeroed<ERG_Weekly>();
    *r = {interval, groups, duration, 0, nested};
    return r;
}

// nested is untyped, so nested_kind must name the record's real type; nothing checks it here. The
// defaults, 0 and null, go together.
inline ERG_MonthlyPos *MonthlyPos(int interval, int duration, ERG_OccurrenceGroup *groups = nullptr,
                                  int nested_kind = 0, void *nested = nullptr) {
    ERG_MonthlyPos *r = recur::NewZeroed<ERG_MonthlyPos>();
    *r = {interval, groups, duration, nested_kind, nested};
    return r;
}

// The record does not say which kind of level it is; the caller states that in the parent's
// nested_kind or in OwnedRule.
inline ERG_NumberLevel *NumberLevel(int interval, int duration, ERG_Number *items = nullptr, int nested_kind = 0,
                                    void *nested = nullptr) {
    ERG_NumberLevel *r = recur::NewZeroed<ERG_NumberLevel>();
    *r = {interval, items, duration, nested_kind, nested};
    return r;
}

// Owns a hand-built rule and releases it at the end of the test.
struct OwnedRule {
    ERG_Rule rule{};
    // Takes over record and everything below it, so the tree must not be freed elsewhere. kind
    // must match the record's type.
    OwnedRule(int32_t kind, void *record, const char *end_date = "") {
        rule.kind = kind;
        rule.record = record;
        // A longer end date is cut to the field's size and still terminated.
        std::snprintf(rule.end_date, sizeof rule.end_date, "%s", end_date);
    }
    ~OwnedRule() { ERG_FreeRule(&rule); }
    // A copy would hold the same record, and both destructors would free it.
    OwnedRule(const OwnedRule &) = delete;
    OwnedRule &operator=(const OwnedRule &) = delete;
};

}  // namespace recur_test
