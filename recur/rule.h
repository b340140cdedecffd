// Legacy (vCalendar 1.0) recurrence rule structure: a tree of small
// fixed-layout records, every one from KAVO_Alloc, released with KAVO_Free.
#pragma once

#include <cstddef>
#include <cstdint>

// Result codes of the rule parser and generator.
enum : int {
    ERG_OK = 0,
    ERG_ERR_KIND = 1,       // generator: top-level frequency kind not 1 to 7
    ERG_ERR_MEMORY = 11,    // parser: an allocation failed
    ERG_ERR_SYNTAX = 20,    // parser: not a rule
    ERG_ERR_TOO_LONG = 30,  // generator: text would exceed ERG_TEXT_MAX characters
};

// Frequency kinds, in the order in which frequency codes are matched.
enum : int32_t {
    ERG_KIND_NONE = 0,
    ERG_KIND_MINUTELY = 1,      // "M"
    ERG_KIND_DAILY = 2,         // "D"
    ERG_KIND_WEEKLY = 3,        // "W"
    ERG_KIND_MONTHLY_POS = 4,   // "MP"
    ERG_KIND_MONTHLY_DAY = 5,   // "MD"
    ERG_KIND_YEARLY_MONTH = 6,  // "YM"
    ERG_KIND_YEARLY_DAY = 7,    // "YD"
};

constexpr size_t ERG_TEXT_MAX = 511;  // characters of a rule text
constexpr size_t ERG_TEXT_SIZE = ERG_TEXT_MAX + 1;
constexpr size_t ERG_END_DATE_MAX = 23;      // characters of an end date
constexpr int32_t ERG_DEFAULT_DURATION = 2;  // duration when none is written

// List elements: singly linked in text order; flag is the trailing '$'.
struct ERG_Time {
    int32_t hour;
    int32_t minute;
    uint8_t flag;
    ERG_Time *next;
};

// day: 1 SU, 2 MO, 3 TU, 4 WE, 5 TH, 6 FR, 7 SA; 0 none.
struct ERG_Weekday {
    int32_t day;
    uint8_t flag;
    ERG_Weekday *next;
};

// Occurrence ordinal, day number ("LD" is -1), month or year day.
struct ERG_Number {
    int32_t value;
    uint8_t flag;
    ERG_Number *next;
};

// Weekly list: one weekday and the times that follow it.
struct ERG_WeekdayGroup {
    int32_t day;
    uint8_t flag;
    ERG_Time *times;
    ERG_WeekdayGroup *next;
};

// Monthly-by-position list: occurrences (at least one), weekdays, times.
struct ERG_OccurrenceGroup {
    ERG_Number *occurrences;
    ERG_Weekday *weekdays;
    ERG_Time *times;
    ERG_OccurrenceGroup *next;
};

// Kind 1.
struct ERG_Minutely {
    int32_t interval;
    int32_t duration;
};

// Kind 2. nested_kind stays 0: a nested record is always minutely.
struct ERG_Daily {
    int32_t interval;
    ERG_Time *times;
    int32_t duration;
    int32_t nested_kind;
    ERG_Minutely *nested;
};

// Kind 3. nested_kind stays 0: a nested record is always minutely.
struct ERG_Weekly {
    int32_t interval;
    ERG_WeekdayGroup *groups;
    int32_t duration;
    int32_t nested_kind;
    ERG_Minutely *nested;
};

// Kind 4. nested is the record of nested_kind (1 to 3), or none.
struct ERG_MonthlyPos {
    int32_t interval;
    ERG_OccurrenceGroup *groups;
    int32_t duration;
    int32_t nested_kind;
    void *nested;
};

// Kinds 5, 6 and 7: day numbers, months or year days. nested is the
// record of nested_kind (1 to 3 for kind 5, 1 to 5 for kinds 6 and 7).
struct ERG_NumberLevel {
    int32_t interval;
    ERG_Number *items;
    int32_t duration;
    int32_t nested_kind;
    void *nested;
};

// Top level, owned by the caller. record points to the record of kind.
struct ERG_Rule {
    int32_t kind;
    void *record;
    char end_date[ERG_END_DATE_MAX + 1];
};

// Releases the tree of record (of the given kind), nested levels included.
void ERG_FreeRecord(int32_t kind, void *record);

// Releases a rule's whole tree and leaves it at kind 0 without a record.
// The end date is kept. Safe on a cleared rule.
void ERG_FreeRule(ERG_Rule *rule);
