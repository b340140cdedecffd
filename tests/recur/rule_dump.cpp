/*
 * Turns a rule tree into one line of text by walking its linked records. Dump writes the kind, the
 * tree and the end date. Level picks the record type from the kind and, for kinds that can hold
 * another level, hands over to Tail, which calls Level again, so the text nests as deep as the
 * rule does.
 */
#include "tests/recur/rule_dump.h"

#include <cstdio>

namespace recur_test {

namespace {

std::string Flag(uint8_t flag) { return flag ? "$" : ""; }

std::string Times(const ERG_Time *t) {
    std::string s = "[";
    for (; t != nullptr; t = t->next) {
        char part[48];
        std::snprintf(part, sizeof part, "%02d:%02d", t->hour, t->minute);
        s += part + Flag(t->flag) + (t->next ? "," : "");
    }
    return s + "]";
}

// Needs a list type with next and flag members; the callable picks the number to print. A flagged
// 1 followed by 3 gives "[1$,3]".
template <class T, class F>
std::string List(const T *e, F value) {
    std::string s = "[";
    for (; e != nullptr; e = e->next) {
        s += std::to_string(value(e)) + Flag(e->flag) + (e->next ? "," : "");
    }
    return s + "]";
}

std::string Numbers(const ERG_Number *n) {
    return List(n, [](const ERG_Number *e) { return e->value; });
}

std::string Level(int32_t kind, const void *record);

// Also writes the bracket that closes the caller's text. nested_kind is printed as stored, while
// shown_kind decides how the record is read.
std::string Tail(int32_t duration, int32_t nested_kind, int32_t shown_kind, const void *nested) {
    return " dur=" + std::to_string(duration) + " nk=" + std::to_string(nested_kind) +
           " nested=" + (nested ? Level(shown_kind, nested) : "-") + ")";
}

std::string Level(int32_t kind, const void *record) {
    // Tested before the kind, so a cleared rule of kind 0 prints "-" and not "?".
    if (record == nullptr) return "-";
    switch (kind) {
    case ERG_KIND_MINUTELY: {
        auto *r = static_cast<const ERG_Minutely *>(record);
        return "M(iv=" + std::to_string(r->interval) + " dur=" + std::to_string(r->duration) + ")";
    }
    case ERG_KIND_DAILY: {
        auto *r = static_cast<const ERG_Daily *>(record);
        // The nested record is read as M whatever nested_kind holds: "D1 #5 M30 #4" parses to nk=0
        // with a nested M, which reading by the stored kind would print as "?".
        return "D(iv=" + std::to_string(r->interval) + " times=" + Times(r->times) +
               Tail(r->duration, r->nested_kind, ERG_KIND_MINUTELY, r->nested);
    }
    case ERG_KIND_WEEKLY: {
        auto *r = static_cast<const ERG_Weekly *>(record);
        std::string s = "W(iv=" + std::to_string(r->interval) + " groups=[";
        for (auto *g = r->groups; g != nullptr; g = g->next) {
            s += std::to_string(g->day) + Flag(g->flag) + ":" + Times(g->times) + (g->next ? "," : "");
        }
        return s + "]" + Tail(r->duration, r->nested_kind, ERG_KIND_MINUTELY, r->nested);
    }
    case ERG_KIND_MONTHLY_POS: {
        auto *r = static_cast<const ERG_MonthlyPos *>(record);
        std::string s = "MP(iv=" + std::to_string(r->interval) + " groups=[";
        for (auto *g = r->groups; g != nullptr; g = g->next) {
            s += "{occ=" + Numbers(g->occurrences) +
                 " days=" + List(g->weekdays, [](const ERG_Weekday *e) { return e->day; }) +
                 " times=" + Times(g->times) + "}" + (g->next ? "," : "");
        }
        return s + "]" + Tail(r->duration, r->nested_kind, r->nested_kind, r->nested);
    }
    default: {
        static const char *names[] = {"MD", "YM", "YD"};
        // Must come before the cast and the table lookup: kinds 5 to 7 map to indexes 0 to 2.
        if (kind < ERG_KIND_MONTHLY_DAY || kind > ERG_KIND_YEARLY_DAY) return "?";
        auto *r = static_cast<const ERG_NumberLevel *>(record);
        return std::string(names[kind - ERG_KIND_MONTHLY_DAY]) + "(iv=" + std::to_string(r->interval) +
               " items=" + Numbers(r->items) + Tail(r->duration, r->nested_kind, r->nested_kind, r->nested);
    }
    }
}

}  // namespace

std::string Dump(const ERG_Rule &rule) {
    return "kind=" + std::to_string(rule.kind) + " " + Level(rule.kind, rule.record) + " end='" + rule.end_date + "'";
}

}  // namespace recur_test
