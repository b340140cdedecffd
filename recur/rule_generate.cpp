// Legacy recurrence rule generator: writes the token forms the parser reads.
// "LD" comes out as "1-", and duration 2 (the default) is left out.
#include "recur/rule_generate.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "recur/rule_tokens.h"

namespace {

// Appends formatted items to the caller's buffer and remembers when one
// did not fit; nothing is ever written past the buffer.
class TextWriter {
public:
    explicit TextWriter(char (&out)[ERG_TEXT_SIZE]) : out_(out) { out_[0] = '\0'; }

    __attribute__((format(printf, 2, 3))) void Append(const char *format, ...)
    {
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

void WriteLevel(TextWriter &w, int32_t kind, const void *record, const char *lead);

void WriteDuration(TextWriter &w, int32_t duration)
{
    if (duration != ERG_DEFAULT_DURATION) {
        w.Append(" #%d", duration);
    }
}

void WriteTimes(TextWriter &w, const ERG_Time *time)
{
    for (; time != nullptr; time = time->next) {
        w.Append(" %02d%02d%s", time->hour, time->minute, Flag(time->flag));
    }
}

void WriteWeekday(TextWriter &w, int32_t day, uint8_t flag)
{
    if (const char *code = recur::WeekdayCode(day)) {
        w.Append(" %s%s", code, Flag(flag));
    }
}

// Absolute value without overflow for INT32_MIN.
long long Magnitude(int32_t value) { return std::llabs(static_cast<long long>(value)); }

void WriteNested(TextWriter &w, int32_t nested_kind, const void *nested, int32_t highest)
{
    if (nested != nullptr && nested_kind >= ERG_KIND_MINUTELY && nested_kind <= highest) {
        WriteLevel(w, nested_kind, nested, " ");
    }
}

void WriteLevel(TextWriter &w, int32_t kind, const void *record, const char *lead)
{
    switch (kind) {
    case ERG_KIND_MINUTELY: {
        const auto *r = static_cast<const ERG_Minutely *>(record);
        w.Append("%sM%d", lead, r->interval);
        WriteDuration(w, r->duration);
        break;
    }
    case ERG_KIND_DAILY: {
        const auto *r = static_cast<const ERG_Daily *>(record);
        w.Append("%sD%d", lead, r->interval);
        WriteTimes(w, r->times);
        WriteDuration(w, r->duration);
        WriteNested(w, ERG_KIND_MINUTELY, r->nested, ERG_KIND_MINUTELY);
        break;
    }
    case ERG_KIND_WEEKLY: {
        const auto *r = static_cast<const ERG_Weekly *>(record);
        w.Append("%sW%d", lead, r->interval);
        for (const ERG_WeekdayGroup *g = r->groups; g != nullptr; g = g->next) {
            WriteWeekday(w, g->day, g->flag);
            WriteTimes(w, g->times);
        }
        WriteDuration(w, r->duration);
        WriteNested(w, ERG_KIND_MINUTELY, r->nested, ERG_KIND_MINUTELY);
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
        WriteDuration(w, r->duration);
        WriteNested(w, r->nested_kind, r->nested, ERG_KIND_WEEKLY);
        break;
    }
    case ERG_KIND_MONTHLY_DAY: {
        const auto *r = static_cast<const ERG_NumberLevel *>(record);
        w.Append("%sMD%d", lead, r->interval);
        for (const ERG_Number *n = r->items; n != nullptr; n = n->next) {
            w.Append(" %lld%s%s", Magnitude(n->value), n->value < 0 ? "-" : "", Flag(n->flag));
        }
        WriteDuration(w, r->duration);
        WriteNested(w, r->nested_kind, r->nested, ERG_KIND_WEEKLY);
        break;
    }
    default: {  // yearly by month or by day
        const auto *r = static_cast<const ERG_NumberLevel *>(record);
        w.Append("%s%s%d", lead, kind == ERG_KIND_YEARLY_MONTH ? "YM" : "YD", r->interval);
        for (const ERG_Number *n = r->items; n != nullptr; n = n->next) {
            w.Append(" %d%s", n->value, Flag(n->flag));
        }
        WriteDuration(w, r->duration);
        WriteNested(w, r->nested_kind, r->nested, ERG_KIND_MONTHLY_DAY);
        break;
    }
    }
}

}  // namespace

int ERG_Generate(const ERG_Rule *rule, char (&out)[ERG_TEXT_SIZE])
{
    TextWriter writer(out);
    if (rule == nullptr || rule->kind < ERG_KIND_MINUTELY || rule->kind > ERG_KIND_YEARLY_DAY ||
        rule->record == nullptr) {
        return ERG_ERR_KIND;
    }
    WriteLevel(writer, rule->kind, rule->record, "");
    if (rule->end_date[0] != '\0') {
        writer.Append(" %.*s", static_cast<int>(ERG_END_DATE_MAX), rule->end_date);
    }
    if (writer.Overflowed()) {
        out[0] = '\0';
        return ERG_ERR_TOO_LONG;
    }
    return ERG_OK;
}
