// Legacy recurrence rule generator: writes the token forms the parser reads.
// "LD" comes out as "1-" unless the caller asks for "LD", and duration 2 (the default) is left out, except
// at the deepest level when the end date after it would otherwise be read
// as that level's duration or as one of its items.
#include "recur/rule_generate.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "recur/rule_tokens.h"

namespace {

// Appends formatted items to the caller's buffer and remembers when one
// did not fit; nothing is ever written past the buffer.
class TextWriter {
public:
    explicit TextWriter(char (&out)[ERG_TEXT_SIZE]) : out_(out) { out_[0] = '\0'; }

    __attribute__((format(printf, 2, 3))) void Append(const char *format, ...) {
        if (overflow_) {
            return;
        }
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(out_ + length_, ERG_TEXT_SIZE - length_, format, args);
        va_end(args);
        if (n < 0 || static_cast<size_t>(n) > ERG_TEXT_MAX - length_) {
            overflow_ = true;
            out_[length_] = '\0';
            return;
        }
        length_ += static_cast<size_t>(n);
    }

    bool Overflowed() const { return overflow_; }

private:
    char (&out_)[ERG_TEXT_SIZE];
    size_t length_ = 0;
    bool overflow_ = false;
};

const char *Flag(uint8_t flag) { return flag ? "$" : ""; }

// A level of the tree: its kind and its record.
struct Level {
    int32_t kind;
    const void *record;
};

// The nested level that is written after a level: none when the record has
// no nested record or its nested kind is outside the range the level allows.
Level NestedLevel(Level level) {
    int32_t kind = 0, highest = 0;
    const void *nested = nullptr;
    switch (level.kind) {
    case ERG_KIND_DAILY:
        kind = highest = ERG_KIND_MINUTELY;
        nested = static_cast<const ERG_Daily *>(level.record)->nested;
        break;
    case ERG_KIND_WEEKLY:
        kind = highest = ERG_KIND_MINUTELY;
        nested = static_cast<const ERG_Weekly *>(level.record)->nested;
        break;
    case ERG_KIND_MONTHLY_POS: {
        const auto *r = static_cast<const ERG_MonthlyPos *>(level.record);
        kind = r->nested_kind, highest = ERG_KIND_WEEKLY, nested = r->nested;
        break;
    }
    case ERG_KIND_MONTHLY_DAY:
    case ERG_KIND_YEARLY_MONTH:
    case ERG_KIND_YEARLY_DAY: {
        const auto *r = static_cast<const ERG_NumberLevel *>(level.record);
        kind = r->nested_kind, nested = r->nested;
        highest = level.kind == ERG_KIND_MONTHLY_DAY ? ERG_KIND_WEEKLY : ERG_KIND_MONTHLY_DAY;
        break;
    }
    default: break;
    }
    if (nested == nullptr || kind < ERG_KIND_MINUTELY || kind > highest) {
        return {0, nullptr};
    }
    return {kind, nested};
}

Level DeepestLevel(Level level) {
    for (Level nested = NestedLevel(level); nested.record != nullptr; nested = NestedLevel(level)) {
        level = nested;
    }
    return level;
}

// Whether a level of this kind would read the token as its duration or as
// an item of its list, before it could be read as an end date.
bool TakenBeforeEndDate(int32_t kind, std::string_view token) {
    int32_t value = 0, minute = 0;
    uint8_t flag = 0;
    if (recur::ReadDuration(token, &value)) {
        return true;
    }
    switch (kind) {
    case ERG_KIND_DAILY: return recur::ReadTime(token, &value, &minute, &flag);
    case ERG_KIND_WEEKLY:
        return recur::ReadWeekday(token, &value, &flag) || recur::ReadTime(token, &value, &minute, &flag);
    case ERG_KIND_MONTHLY_POS:
        return recur::ReadOccurrence(token, &value, &flag) || recur::ReadWeekday(token, &value, &flag) ||
               recur::ReadTime(token, &value, &minute, &flag);
    case ERG_KIND_MONTHLY_DAY: return recur::ReadDayNumber(token, &value, &flag);
    case ERG_KIND_YEARLY_MONTH: return recur::ReadMonth(token, &value, &flag);
    case ERG_KIND_YEARLY_DAY: return recur::ReadYearDay(token, &value, &flag);
    default: return false;
    }
}

// The record whose duration is written even when it is the default 2, and
// the spelling of the last day.
struct Spelling {
    const void *default_duration_of = nullptr;
    ERG_LastDay last_day = ERG_LastDay::kMinusOne;
};

void WriteLevel(TextWriter &w, Level level, const char *lead, Spelling spell);

void WriteDuration(TextWriter &w, int32_t duration, const void *record, Spelling spell) {
    if (duration != ERG_DEFAULT_DURATION || record == spell.default_duration_of) {
        w.Append(" #%d", duration);
    }
}

void WriteTimes(TextWriter &w, const ERG_Time *time) {
    for (; time != nullptr; time = time->next) {
        w.Append(" %02d%02d%s", time->hour, time->minute, Flag(time->flag));
    }
}

void WriteWeekday(TextWriter &w, int32_t day, uint8_t flag) {
    if (const char *code = recur::WeekdayCode(day)) {
        w.Append(" %s%s", code, Flag(flag));
    }
}

// Absolute value without overflow for INT32_MIN.
long long Magnitude(int32_t value) { return std::llabs(static_cast<long long>(value)); }

void WriteLevel(TextWriter &w, Level level, const char *lead, Spelling spell) {
    const void *record = level.record;
    switch (level.kind) {
    case ERG_KIND_MINUTELY: {
        const auto *r = static_cast<const ERG_Minutely *>(record);
        w.Append("%sM%d", lead, r->interval);
        WriteDuration(w, r->duration, record, spell);
        break;
    }
    case ERG_KIND_DAILY: {
        const auto *r = static_cast<const ERG_Daily *>(record);
        w.Append("%sD%d", lead, r->interval);
        WriteTimes(w, r->times);
        WriteDuration(w, r->duration, record, spell);
        break;
    }
    case ERG_KIND_WEEKLY: {
        const auto *r = static_cast<const ERG_Weekly *>(record);
        w.Append("%sW%d", lead, r->interval);
        for (const ERG_WeekdayGroup *g = r->groups; g != nullptr; g = g->next) {
            WriteWeekday(w, g->day, g->flag);
            WriteTimes(w, g->times);
        }
        WriteDuration(w, r->duration, record, spell);
        break;
    }
    case ERG_KIND_MONTHLY_POS: {
        const auto *r = static_cast<const ERG_MonthlyPos *>(record);
        w.Append("%sMP%d", lead, r->interval);
        for (const ERG_OccurrenceGroup *g = r->groups; g != nullptr; g = g->next) {
            for (const ERG_Number *o = g->occurrences; o != nullptr; o = o->next) {
                w.Append(" %lld%c%s", Magnitude(o->value), o->value < 0 ? '-' : '+', Flag(o->flag));
            }
            for (const ERG_Weekday *d = g->weekdays; d != nullptr; d = d->next) {
                WriteWeekday(w, d->day, d->flag);
            }
            WriteTimes(w, g->times);
        }
        WriteDuration(w, r->duration, record, spell);
        break;
    }
    case ERG_KIND_MONTHLY_DAY: {
        const auto *r = static_cast<const ERG_NumberLevel *>(record);
        w.Append("%sMD%d", lead, r->interval);
        for (const ERG_Number *n = r->items; n != nullptr; n = n->next) {
            if (n->value == -1 && !n->flag && spell.last_day == ERG_LastDay::kLD) {
                w.Append(" LD");
            } else {
                w.Append(" %lld%s%s", Magnitude(n->value), n->value < 0 ? "-" : "", Flag(n->flag));
            }
        }
        WriteDuration(w, r->duration, record, spell);
        break;
    }
    default: {  // yearly by month or by day
        const auto *r = static_cast<const ERG_NumberLevel *>(record);
        w.Append("%s%s%d", lead, level.kind == ERG_KIND_YEARLY_MONTH ? "YM" : "YD", r->interval);
        for (const ERG_Number *n = r->items; n != nullptr; n = n->next) {
            w.Append(" %d%s", n->value, Flag(n->flag));
        }
        WriteDuration(w, r->duration, record, spell);
        break;
    }
    }
    if (const Level nested = NestedLevel(level); nested.record != nullptr) {
        WriteLevel(w, nested, " ", spell);
    }
}

}  // namespace

int ERG_Generate(const ERG_Rule *rule, char (&out)[ERG_TEXT_SIZE]) {
    return ERG_Generate(rule, out, ERG_LastDay::kMinusOne);
}

int ERG_Generate(const ERG_Rule *rule, char (&out)[ERG_TEXT_SIZE], ERG_LastDay last_day) {
    TextWriter writer(out);
    if (rule == nullptr || rule->kind < ERG_KIND_MINUTELY || rule->kind > ERG_KIND_YEARLY_DAY ||
        rule->record == nullptr) {
        return ERG_ERR_KIND;
    }
    const Level top{rule->kind, rule->record};
    const std::string_view end_date(rule->end_date, strnlen(rule->end_date, ERG_END_DATE_MAX));
    Spelling spell;
    spell.last_day = last_day;
    if (const Level deepest = DeepestLevel(top); !end_date.empty() && TakenBeforeEndDate(deepest.kind, end_date)) {
        spell.default_duration_of = deepest.record;
    }
    WriteLevel(writer, top, "", spell);
    if (!end_date.empty()) {
        writer.Append(" %.*s", static_cast<int>(end_date.size()), end_date.data());
    }
    if (writer.Overflowed()) {
        out[0] = '\0';
        return ERG_ERR_TOO_LONG;
    }
    return ERG_OK;
}
