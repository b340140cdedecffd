// Legacy rule text of a host record to iCalendar RRULE value text.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/prop.h"
#include "common/trace.h"
#include "recur/rrule_map.h"
#include "recur/rule_guard.h"
#include "recur/rule_parse.h"
#include "recur/rule_tokens.h"

namespace {

void AppendNumber(std::string &text, const char *format, int32_t value) {
    char part[32];
    std::snprintf(part, sizeof part, format, value);
    text += part;
}

// The values of one BY part, each once, in the order first met.
class ByList {
public:
    void Add(const std::string &value) {
        for (const std::string &known : values_) {
            if (known == value) return;
        }
        values_.push_back(value);
    }
    void AddNumber(int32_t value) {
        char part[16];
        std::snprintf(part, sizeof part, "%d", value);
        Add(part);
    }
    // ";NAME=v1,v2"; nothing when the list is empty.
    void AppendTo(std::string &text, const char *name) const {
        if (values_.empty()) return;
        text += ';';
        text += name;
        text += '=';
        for (size_t i = 0; i < values_.size(); ++i) {
            if (i > 0) text += ',';
            text += values_[i];
        }
    }

private:
    std::vector<std::string> values_;
};

// Builds the RRULE text of a parsed rule and notes every part of the rule
// that iCalendar cannot say (or that the mapping does not carry): times,
// '$' flags, nested rules other than a day level narrowing a yearly rule,
// positions without a weekday, day numbers and positions outside the month.
class RRuleBuilder {
public:
    RRuleBuilder(const ERG_Rule &rule, const ERG_ParseNotes &notes) : rule_(rule), notes_(notes) {}

    // The text; empty for kinds 0 and 1, which have no iCalendar form.
    std::string Build();
    bool LeftOut() const { return left_out_; }

private:
    void LeaveOut() { left_out_ = true; }
    void NoteTimes(const ERG_Time *time) {
        for (; time != nullptr; time = time->next) {
            LeaveOut();
        }
    }
    void NoteFlag(uint8_t flag) {
        if (flag) LeaveOut();
    }
    void AppendInterval(std::string &text, int32_t interval, int32_t lowest);
    void AddPositions(const ERG_OccurrenceGroup *groups, ByList &by_day);
    void AddDayNumbers(const ERG_Number *items, ByList &by_month_day);
    void AddNumbers(const ERG_Number *items, ByList &list);
    void AddNarrowing(const ERG_NumberLevel &yearly, ByList &by_month_day, ByList &by_day);
    struct EndParts {
        std::string count, until;
    };
    EndParts End(int32_t duration);

    const ERG_Rule &rule_;
    const ERG_ParseNotes &notes_;
    bool left_out_ = false;
};

// Daily and weekly rules write every interval from 1, the others from 2.
// libical holds an interval in 16 bits and refuses a whole RRULE with a
// larger one, so a larger interval is written as the largest it holds.
void RRuleBuilder::AppendInterval(std::string &text, int32_t interval, int32_t lowest) {
    if (interval < lowest) return;
    if (interval > SHRT_MAX) {
        LeaveOut();
        interval = SHRT_MAX;
    }
    AppendNumber(text, ";INTERVAL=%d", interval);
}

// Positions 1 to 5 from either end of the month, each with every weekday
// of its group, ordinal by ordinal.
void RRuleBuilder::AddPositions(const ERG_OccurrenceGroup *groups, ByList &by_day) {
    for (const ERG_OccurrenceGroup *g = groups; g != nullptr; g = g->next) {
        NoteTimes(g->times);
        if (g->weekdays == nullptr) {
            LeaveOut();  // "BYDAY=1" is no iCalendar value
            continue;
        }
        for (const ERG_Number *o = g->occurrences; o != nullptr; o = o->next) {
            NoteFlag(o->flag);
            if (o->value == 0 || std::abs(o->value) > 5) {
                LeaveOut();
                continue;
            }
            for (const ERG_Weekday *d = g->weekdays; d != nullptr; d = d->next) {
                NoteFlag(d->flag);
                if (const char *code = recur::WeekdayCode(d->day)) {
                    char part[16];
                    std::snprintf(part, sizeof part, "%d%s", o->value, code);
                    by_day.Add(part);
                }
            }
        }
    }
}

void RRuleBuilder::AddDayNumbers(const ERG_Number *items, ByList &by_month_day) {
    for (const ERG_Number *n = items; n != nullptr; n = n->next) {
        NoteFlag(n->flag);
        if (n->value == 0 || std::abs(n->value) > 31) {
            LeaveOut();
            continue;
        }
        by_month_day.AddNumber(n->value);
    }
}

void RRuleBuilder::AddNumbers(const ERG_Number *items, ByList &list) {
    for (const ERG_Number *n = items; n != nullptr; n = n->next) {
        NoteFlag(n->flag);
        list.AddNumber(n->value);
    }
}

// A day level under a yearly-by-month rule that names its months picks
// the days of those months. Without months the yearly rule falls on the
// start's month, which the RRULE could only say with that month, so the
// day level is then left out like any other nested rule.
void RRuleBuilder::AddNarrowing(const ERG_NumberLevel &yearly, ByList &by_month_day, ByList &by_day) {
    if (yearly.nested == nullptr) return;
    const bool narrows = yearly.items != nullptr &&
                         (yearly.nested_kind == ERG_KIND_MONTHLY_DAY || yearly.nested_kind == ERG_KIND_MONTHLY_POS);
    if (!narrows) {
        LeaveOut();
        return;
    }
    if (yearly.nested_kind == ERG_KIND_MONTHLY_DAY) {
        const auto *days = static_cast<const ERG_NumberLevel *>(yearly.nested);
        if (days->interval > 1 || days->nested != nullptr) LeaveOut();
        AddDayNumbers(days->items, by_month_day);
    } else {
        const auto *positions = static_cast<const ERG_MonthlyPos *>(yearly.nested);
        if (positions->interval > 1 || positions->nested != nullptr) LeaveOut();
        AddPositions(positions->groups, by_day);
    }
}

// COUNT must be positive in iCalendar. A level without a duration token
// that names an end date runs until that date; an explicit duration wins
// over an end date, which RRULE cannot carry beside COUNT. An end date
// given as a date is written as a date UNTIL (the item's conversion gives
// it the start's form, the end of that day); an end date that is no date
// or date-time is left out rather than written as an UNTIL that would make
// the whole RRULE unreadable.
RRuleBuilder::EndParts RRuleBuilder::End(int32_t duration) {
    EndParts parts;
    const bool has_end = rule_.end_date[0] != '\0';
    const bool until = has_end && (!notes_.duration_written || duration <= 0);
    if (until) {
        icalerror_clear_errno();
        const icaltimetype end = icaltime_from_string(rule_.end_date);
        const bool valid = icalerrno == ICAL_NO_ERROR && !icaltime_is_null_time(end) && end.month >= 1 &&
                           end.month <= 12 && end.day >= 1 && end.day <= icaltime_days_in_month(end.month, end.year) &&
                           (end.is_date || (end.hour < 24 && end.minute < 60 && end.second < 60));
        icalerror_clear_errno();
        if (valid) {
            parts.until = std::string(";UNTIL=") + rule_.end_date;
            return parts;
        }
        LeaveOut();
        if (duration <= 0) return parts;  // without end, as the duration says
    } else if (has_end) {
        LeaveOut();
    }
    if (duration > 0) AppendNumber(parts.count, ";COUNT=%d", duration);
    return parts;
}

std::string RRuleBuilder::Build() {
    std::string text, interval;
    ByList by_day, by_month_day, by_month, by_year_day;
    int32_t duration = 0;
    switch (rule_.kind) {
    case ERG_KIND_DAILY: {
        const auto *r = static_cast<const ERG_Daily *>(rule_.record);
        text = "FREQ=DAILY";
        duration = r->duration;
        AppendInterval(interval, r->interval, 1);
        NoteTimes(r->times);
        if (r->nested != nullptr) LeaveOut();
        break;
    }
    case ERG_KIND_WEEKLY: {
        const auto *r = static_cast<const ERG_Weekly *>(rule_.record);
        text = "FREQ=WEEKLY";
        duration = r->duration;
        AppendInterval(interval, r->interval, 1);
        for (const ERG_WeekdayGroup *g = r->groups; g != nullptr; g = g->next) {
            NoteFlag(g->flag);
            NoteTimes(g->times);
            if (const char *code = recur::WeekdayCode(g->day)) by_day.Add(code);
        }
        if (r->nested != nullptr) LeaveOut();
        break;
    }
    case ERG_KIND_MONTHLY_POS: {
        const auto *r = static_cast<const ERG_MonthlyPos *>(rule_.record);
        text = "FREQ=MONTHLY";
        duration = r->duration;
        AppendInterval(interval, r->interval, 2);
        AddPositions(r->groups, by_day);
        if (r->nested != nullptr) LeaveOut();
        break;
    }
    case ERG_KIND_MONTHLY_DAY:
    case ERG_KIND_YEARLY_MONTH:
    case ERG_KIND_YEARLY_DAY: {
        const auto *r = static_cast<const ERG_NumberLevel *>(rule_.record);
        text = rule_.kind == ERG_KIND_MONTHLY_DAY ? "FREQ=MONTHLY" : "FREQ=YEARLY";
        duration = r->duration;
        AppendInterval(interval, r->interval, 2);
        if (rule_.kind == ERG_KIND_MONTHLY_DAY) {
            AddDayNumbers(r->items, by_month_day);
            if (r->nested != nullptr) LeaveOut();
        } else if (rule_.kind == ERG_KIND_YEARLY_MONTH) {
            AddNumbers(r->items, by_month);
            AddNarrowing(*r, by_month_day, by_day);
        } else {
            AddNumbers(r->items, by_year_day);
            if (r->nested != nullptr) LeaveOut();
        }
        break;
    }
    default:  // no rule, or minutely: no iCalendar form, so no UNTIL either
        return text;
    }
    // COUNT comes right after FREQ, UNTIL last.
    const EndParts end = End(duration);
    text += end.count;
    text += interval;
    by_month.AppendTo(text, "BYMONTH");
    by_year_day.AppendTo(text, "BYYEARDAY");
    by_month_day.AppendTo(text, "BYMONTHDAY");
    by_day.AppendTo(text, "BYDAY");
    return text + end.until;
}

void TraceParseFailure(const char *text, int code) {
    if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  ERG_Parse failed: '%s' (code=%d)", text, code);
}

}  // namespace

int wincal_FilliCalendarRRule(std::string &out, tKAVO_PropNode *node) {
    char buffer[ERG_TEXT_SIZE] = {};
    try {
        if (node != nullptr) {
            const std::string value = PROP_GetValueAnsi(node, 0);
            const size_t length = value.size() < ERG_TEXT_MAX ? value.size() : ERG_TEXT_MAX;
            std::memcpy(buffer, value.data(), length);
            buffer[length] = '\0';
        }
    } catch (const std::bad_alloc &) {
        TraceParseFailure("", ERG_ERR_MEMORY);
        return 0;
    }

    ERG_Rule rule;
    ERG_ParseNotes notes;
    const int result = ERG_Parse(buffer, &rule, &notes);
    if (result != ERG_OK) {
        TraceParseFailure(buffer, result);
        return 0;
    }
    recur::RuleGuard guard(&rule);
    try {
        RRuleBuilder builder(rule, notes);
        std::string text = builder.Build();
        if (builder.LeftOut() && TRACE_Errors()) {
            TRACE_Printf(0, "KAVO:  ERG rule parts without an iCalendar form left out: '%s'", buffer);
        }
        if (!text.empty()) {
            out = std::move(text);
        }
    } catch (const std::bad_alloc &) {
        TraceParseFailure(buffer, ERG_ERR_MEMORY);
        return 0;
    }
    return 1;
}
