// Legacy rule text of a host record to iCalendar RRULE value text.
#include <cstdio>
#include <cstring>
#include <new>

#include "common/prop.h"
#include "common/trace.h"
#include "recur/rrule_map.h"
#include "recur/rule_guard.h"
#include "recur/rule_parse.h"
#include "recur/rule_tokens.h"

namespace {

void AppendNumber(std::string &text, const char *format, int32_t value)
{
    char part[32];
    std::snprintf(part, sizeof part, format, value);
    text += part;
}

// The RRULE text of a parsed rule; empty for kinds 0 and 1, which have no
// iCalendar form. COUNT must be positive and INTERVAL at least 1 in
// iCalendar: a duration below 1 writes no COUNT (no end), and an interval
// of 0 or 1 no INTERVAL (every period).
std::string RRuleText(const ERG_Rule &rule)
{
    std::string text;
    bool count_written = false;
    auto count_if = [&](bool condition, int32_t duration) {
        if (condition) {
            AppendNumber(text, ";COUNT=%d", duration);
            count_written = true;
        }
    };
    switch (rule.kind) {
    case ERG_KIND_DAILY: {
        const auto *r = static_cast<const ERG_Daily *>(rule.record);
        text = "FREQ=DAILY";
        count_if(r->duration > 0, r->duration);
        if (r->interval != 0) AppendNumber(text, ";INTERVAL=%d", r->interval);
        break;
    }
    case ERG_KIND_WEEKLY: {
        const auto *r = static_cast<const ERG_Weekly *>(rule.record);
        text = "FREQ=WEEKLY";
        count_if(r->duration > 0, r->duration);
        if (r->interval != 0) AppendNumber(text, ";INTERVAL=%d", r->interval);
        std::string days;
        for (const ERG_WeekdayGroup *g = r->groups; g != nullptr; g = g->next) {
            if (const char *code = recur::WeekdayCode(g->day)) {
                days += code;
                days += ',';
            }
        }
        if (!days.empty()) {
            days.pop_back();
            text += ";BYDAY=" + days;
        }
        break;
    }
    case ERG_KIND_MONTHLY_POS: {
        const auto *r = static_cast<const ERG_MonthlyPos *>(rule.record);
        text = "FREQ=MONTHLY";
        count_if(r->duration > 0, r->duration);
        if (r->interval > 1) AppendNumber(text, ";INTERVAL=%d", r->interval);
        // A position without a weekday has no iCalendar form ("BYDAY=1" is
        // refused by iCalendar readers), so such a group writes no BYDAY.
        const ERG_OccurrenceGroup *g = r->groups;
        if (g != nullptr && g->occurrences != nullptr && g->weekdays != nullptr) {
            if (const char *code = recur::WeekdayCode(g->weekdays->day)) {
                AppendNumber(text, ";BYDAY=%d", g->occurrences->value);
                text += code;
            }
        }
        break;
    }
    case ERG_KIND_MONTHLY_DAY:
    case ERG_KIND_YEARLY_MONTH:
    case ERG_KIND_YEARLY_DAY: {
        const auto *r = static_cast<const ERG_NumberLevel *>(rule.record);
        text = rule.kind == ERG_KIND_MONTHLY_DAY ? "FREQ=MONTHLY" : "FREQ=YEARLY";
        count_if(r->duration > 0, r->duration);
        if (r->interval > 1) AppendNumber(text, ";INTERVAL=%d", r->interval);
        break;
    }
    default:  // no rule, or minutely: no iCalendar form, so no UNTIL either
        return text;
    }
    if (rule.end_date[0] != '\0' && !count_written) {
        text += ";UNTIL=";
        text += rule.end_date;
    }
    return text;
}

}  // namespace

int wincal_FilliCalendarRRule(std::string &out, tKAVO_PropNode *node)
{
    char buffer[ERG_TEXT_SIZE] = {};
    try {
        if (node != nullptr) {
            const std::string value = PROP_GetValueAnsi(node, 0);
            const size_t length = value.size() < ERG_TEXT_MAX ? value.size() : ERG_TEXT_MAX;
            std::memcpy(buffer, value.data(), length);
            buffer[length] = '\0';
        }
    } catch (const std::bad_alloc &) {
        if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  ERG_Parse failed: '%s' (code=%d)", "", ERG_ERR_MEMORY);
        return 0;
    }

    ERG_Rule rule;
    const int result = ERG_Parse(buffer, &rule);
    if (result != ERG_OK) {
        if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  ERG_Parse failed: '%s' (code=%d)", buffer, result);
        return 0;
    }
    recur::RuleGuard guard(&rule);
    try {
        std::string text = RRuleText(rule);
        if (!text.empty()) {
            out = std::move(text);
        }
    } catch (const std::bad_alloc &) {
        if (TRACE_Errors()) TRACE_Printf(0, "KAVO:  ERG_Parse failed: '%s' (code=%d)", buffer, ERG_ERR_MEMORY);
        return 0;
    }
    return 1;
}
