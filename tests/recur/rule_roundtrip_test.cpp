// Property: for rule trees of the shapes the parser builds, the generator
// writes the expected text, and parsing that text gives the same tree; a
// text over 511 characters fails and leaves the output empty.
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "kavo/kavolib_test.h"
#include "recur/rule_generate.h"
#include "recur/rule_parse.h"
#include "tests/recur/rule_build.h"
#include "tests/recur/rule_dump.h"

namespace {

using recur::NewZeroed;

// Builds a random tree and, beside it, the text it must be written as.
class RandomRule {
public:
    // The seed fixes the sequence of draws; list_scale is the greatest length that Count can give
    // a list.
    RandomRule(unsigned seed, int list_scale) : rng_(seed), scale_(list_scale) {}

    // Appends to text, which must therefore come in empty. The date is added last because it
    // belongs after the deepest level, whichever level that is.
    void Build(ERG_Rule *rule, std::string *text) {
        *rule = ERG_Rule{};
        rule->kind = Pick(1, 7);
        rule->record = Level(rule->kind, "", text);
        if (Pick(0, 2) == 0) {
            // Duration leaves out 2 even in front of a date. That holds only for dates no level
            // takes for an item or a duration, as with these three; "00011231T000000" directly
            // after a YM level would need "#2" written out.
            const char *dates[] = {"20111231T000000Z", "20061231T000000", "21001231T235959Z"};
            std::snprintf(rule->end_date, sizeof rule->end_date, "%s", dates[Pick(0, 2)]);
            *text += std::string(" ") + rule->end_date;
        }
    }

private:
    // Both ends are included. The standard doesn't fix how the distribution maps the engine's
    // numbers, so a seed gives the same rule again only with the same library.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool Flag() { return Pick(0, 3) == 0; }
    int Count() { return Pick(0, scale_); }

    static std::string Mark(bool flag) { return flag ? "$" : ""; }

    // Has to be called after a level's items and before its nested level, the order in which the
    // text is written. The default 2 is listed twice, so about a quarter of the levels go without
    // a "#" token.
    void Duration(int32_t *duration, std::string *text) {
        const int values[] = {2, 2, 0, 1, 5, 10, -3, 2147483647};
        *duration = values[Pick(0, 7)];
        if (*duration != 2) *text += " #" + std::to_string(*duration);
    }

    ERG_Time *Times(std::string *text) {
        // tail points at the link to fill next, so elements are appended and the list keeps the
        // order of the text.
        ERG_Time *head = nullptr, **tail = &head;
        for (int i = Count(); i > 0; --i) {
            // The braces below evaluate from left to right, so hour, minute and flag are drawn in
            // a fixed order.
            auto *t = NewZeroed<ERG_Time>();
            *t = {Pick(0, 23), Pick(0, 59), Flag(), nullptr};
            char part[16];
            std::snprintf(part, sizeof part, " %02d%02d", t->hour, t->minute);
            *text += part + Mark(t->flag);
            *tail = t;
            tail = &t->next;
        }
        return head;
    }

    ERG_Weekday *Weekdays(int count, std::string *text) {
        static const char *codes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
        ERG_Weekday *head = nullptr, **tail = &head;
        // count comes from the caller, because weekly groups need exactly one day and occurrence
        // groups a bounded number. Days run from 1 to 7 and index codes as day - 1.
        for (int i = count; i > 0; --i) {
            auto *d = NewZeroed<ERG_Weekday>();
            *d = {Pick(1, 7), Flag(), nullptr};
            *text += std::string(" ") + codes[d->day - 1] + Mark(d->flag);
            *tail = d;
            tail = &d->next;
        }
        return head;
    }

    // Day numbers, months or year days, or occurrences (kind 4).
    ERG_Number *Numbers(int32_t kind, int count, std::string *text) {
        ERG_Number *head = nullptr, **tail = &head;
        for (int i = count; i > 0; --i) {
            auto *n = NewZeroed<ERG_Number>();
            // Drawn before the value, but its mark is written after the switch, so that it follows
            // the sign: "3-$".
            n->flag = Flag();
            switch (kind) {
            case ERG_KIND_MONTHLY_POS:
                // The sign is always written here, so 0 becomes "0+"; for day numbers a plain "0"
                // stands for zero. In both forms the digits come from the absolute value and the
                // minus goes behind them.
                n->value = Pick(-9, 9);
                *text += " " + std::to_string(std::abs(n->value)) + (n->value < 0 ? "-" : "+");
                break;
            case ERG_KIND_MONTHLY_DAY:
                n->value = Pick(-31, 31);
                *text += " " + std::to_string(std::abs(n->value)) + (n->value < 0 ? "-" : "");
                break;
            case ERG_KIND_YEARLY_MONTH:
                n->value = Pick(1, 12);
                *text += " " + std::to_string(n->value);
                break;
            default:
                n->value = Pick(1, 366);
                *text += " " + std::to_string(n->value);
                break;
            }
            *text += Mark(n->flag);
            *tail = n;
            tail = &n->next;
        }
        return head;
    }

    // A nested level of a kind the level may hold, or none.
    void *Nested(int32_t highest, int32_t *nested_kind, std::string *text) {
        // The level that asks is already counted in depth_. When there is no nested level,
        // nested_kind keeps its value. Levels hold only kinds below their own, so a chain such as
        // YM, MD, W, M ends after four.
        if (depth_ >= 4 || Pick(0, 2) == 0) return nullptr;
        *nested_kind = Pick(1, highest);
        return Level(*nested_kind, " ", text);
    }

    // Builds a record and appends its text in step: head and interval, items, duration, nested
    // level. Nested calls back into this method, so moving one of these calls would break the
    // match with the generator's order.
    void *Level(int32_t kind, const char *lead, std::string *text) {
        // Indexed by kind directly; the empty first entry stands for kind 0, which Build and
        // Nested never draw.
        static const char *heads[] = {"", "M", "D", "W", "MP", "MD", "YM", "YD"};
        // One interval in four has three to five digits. It gives heads like "M100", which are as
        // long as a time and must still be read as a level.
        const int interval = Pick(0, 3) == 0 ? Pick(100, 99999) : Pick(0, 12);
        *text += std::string(lead) + heads[kind] + std::to_string(interval);
        ++depth_;
        void *record = nullptr;
        switch (kind) {
        case ERG_KIND_MINUTELY: {
            auto *r = recur_test::Minutely(interval, 0);
            Duration(&r->duration, text);
            record = r;
            break;
        }
        case ERG_KIND_DAILY: {
            // The 0 is a placeholder that Duration overwrites. The times are written while the
            // arguments are evaluated, hence after the head and before the duration.
            auto *r = recur_test::Daily(interval, 0, Times(text));
            Duration(&r->duration, text);
            // A local takes the drawn kind and is then dropped. The parser leaves nk=0 in D and W
            // records even with a nested M, and the dump prints that field, so storing 1 would
            // make the trees differ.
            int32_t nested_kind = 0;
            r->nested = static_cast<ERG_Minutely *>(Nested(ERG_KIND_MINUTELY, &nested_kind, text));
            record = r;
            break;
        }
        case ERG_KIND_WEEKLY: {
            auto *r = recur_test::Weekly(interval, 0);
            ERG_WeekdayGroup **tail = &r->groups;
            for (int i = Count(); i > 0; --i) {
                // Borrows the weekday writer for one element, which also appends its code and
                // mark. Day and flag are copied into the group and the element is freed, or the
                // count of live blocks would not return to its start.
                ERG_Weekday *day = Weekdays(1, text);
                auto *g = recur_test::WeekdayGroup(day->day, nullptr);
                g->flag = day->flag;
                KAVO_Free(day);
                g->times = Times(text);
                *tail = g;
                tail = &g->next;
            }
            Duration(&r->duration, text);
            int32_t nested_kind = 0;
            r->nested = static_cast<ERG_Minutely *>(Nested(ERG_KIND_MINUTELY, &nested_kind, text));
            record = r;
            break;
        }
        case ERG_KIND_MONTHLY_POS: {
            auto *r = recur_test::MonthlyPos(interval, 0);
            ERG_OccurrenceGroup **tail = &r->groups;
            for (int i = Count(); i > 0; --i) {
                // A group followed by another needs a weekday or a time, or
                // the next group's occurrences would join it.
                auto *g = NewZeroed<ERG_OccurrenceGroup>();
                // At least one occurrence, because it is what opens a new group in the text.
                g->occurrences = Numbers(kind, Pick(1, 3), text);
                // i counts down, so i > 1 means another group follows. Without a weekday or time
                // between them, "1+" and "2+ MO" would be read as one group with occurrences 1 and
                // 2. The times are drawn later and may be none, so the weekday has to secure this.
                g->weekdays = Weekdays(Pick(i > 1 ? 1 : 0, 3), text);
                g->times = Times(text);
                *tail = g;
                tail = &g->next;
            }
            Duration(&r->duration, text);
            // Unlike D and W, this record keeps the kind of its nested level: the pointer is
            // untyped, and the dump needs the kind to read it.
            r->nested = Nested(ERG_KIND_WEEKLY, &r->nested_kind, text);
            record = r;
            break;
        }
        default: {
            auto *r = recur_test::NumberLevel(interval, 0, Numbers(kind, Count(), text));
            Duration(&r->duration, text);
            // MD can hold kinds up to W, while YM and YD can hold kinds up to MD. The parser
            // refuses higher ones, as in "MD1 15 MP1 1+ MO".
            r->nested = Nested(kind == ERG_KIND_MONTHLY_DAY ? ERG_KIND_WEEKLY : ERG_KIND_MONTHLY_DAY, &r->nested_kind,
                               text);
            record = r;
            break;
        }
        }
        --depth_;
        return record;
    }

    std::mt19937 rng_;
    int scale_;
    int depth_ = 0;
};

// Checks the generator against the text built beside the tree, then the parser against the tree
// itself, so an error that both sides share can't cancel out. Texts over the bound are counted in
// long_texts for the caller to judge.
void CheckRoundTrips(int list_scale, int rules, int *long_texts) {
    const int64_t live = KAVO_TestLiveBlocks();
    for (int seed = 0; seed < rules; ++seed) {
        RandomRule random(static_cast<unsigned>(seed * 7919 + list_scale), list_scale);
        ERG_Rule rule;
        std::string expected;
        random.Build(&rule, &expected);

        char out[ERG_TEXT_SIZE];
        std::memset(out, 'x', sizeof out);
        const int result = ERG_Generate(&rule, out);
        // The expected length alone decides which result is due, so a text of exactly ERG_TEXT_MAX
        // characters still has to succeed.
        if (expected.size() > ERG_TEXT_MAX) {
            ++*long_texts;
            EXPECT_EQ(result, ERG_ERR_TOO_LONG) << seed;
            EXPECT_STREQ(out, "") << seed;
        } else {
            ASSERT_EQ(result, ERG_OK) << expected;
            ASSERT_EQ(std::string(out), expected);
            ERG_Rule parsed;
            ASSERT_EQ(ERG_Parse(out, &parsed), ERG_OK) << out;
            EXPECT_EQ(recur_test::Dump(parsed), recur_test::Dump(rule)) << out;
            ERG_FreeRule(&parsed);
        }
        ERG_FreeRule(&rule);
    }
    // Compared once after the loop, so it covers the random trees and the parsed ones together.
    EXPECT_EQ(KAVO_TestLiveBlocks(), live);
}

TEST(RoundTrip, GeneratedTextParsesBackToTheSameTree) {
    int long_texts = 0;
    // With at most three elements to a list the longest chain, YD, MP, W, M with a date, comes to
    // about 300 characters, so no text can reach the bound.
    CheckRoundTrips(3, 3000, &long_texts);
    EXPECT_EQ(long_texts, 0);
}

TEST(RoundTrip, LongRulesFailTheBoundOrParseBack) {
    int long_texts = 0;
    CheckRoundTrips(40, 600, &long_texts);
    // Makes sure that the failing branch has really been exercised; lists of up to 40 elements
    // push many texts over the bound.
    EXPECT_GT(long_texts, 100);
    EXPECT_LT(long_texts, 600);  // some still fit and are parsed back
}

// Two spellings don't survive the round trip although the tree does: "LD" comes back as "1-", and
// a written "#2" disappears at whichever level it stood.
TEST(RoundTrip, TheTwoNormalisations) {
    struct Case {
        const char *in, *out;
    };
    for (const Case &c : {Case{"MD1 LD 15 #0", "MD1 1- 15 #0"}, Case{"W1 MO #2", "W1 MO"},
                          Case{"YM1 6 #2 MD1 LD #2 M5 #2", "YM1 6 MD1 1- M5"}}) {
        ERG_Rule rule;
        ASSERT_EQ(ERG_Parse(c.in, &rule), ERG_OK);
        char out[ERG_TEXT_SIZE];
        EXPECT_EQ(ERG_Generate(&rule, out), ERG_OK);
        EXPECT_STREQ(out, c.out);
        ERG_FreeRule(&rule);
    }
}

// Duration 2 is spelled out only where the end date after the deepest level
// would otherwise be read as its duration or as one of its items.
TEST(RoundTrip, DefaultDurationIsWrittenWhereTheEndDateWouldBeMisread) {
    struct Case {
        const char *in, *out;
    };
    // Dropping "#2" would let "TH111231T0000&0Z" pass for a Thursday after W, and
    // "#1234567T000000" for a duration after D or M. In the last row neither "#2" is needed: the
    // one of YM isn't in front of the date, and MD doesn't take this date for an item.
    const Case cases[] = {
        {"D1 20111231T000000Z", "D1 20111231T000000Z"},
        {"W1 MO 20111231T000000Z", "W1 MO 20111231T000000Z"},
        {"W1 MO 0900 WE5 #2 TH111231T0000&0Z", "W1 MO 0900 WE #2 TH111231T0000&0Z"},
        {"W1 #2 SU111231T000000", "W1 #2 SU111231T000000"},
        {"MP1 1+ #2 MO111231T000000", "MP1 1+ #2 MO111231T000000"},
        {"YM1 #2 00011231T000000", "YM1 #2 00011231T000000"},
        {"YD1 60 #2 00000101T000000", "YD1 60 #2 00000101T000000"},
        {"D1 #2 #1234567T000000", "D1 #2 #1234567T000000"},
        {"M1 #2 #1234567T000000", "M1 #2 #1234567T000000"},
        {"YM2 6 #0 MD1 15 W1 MO 0900 WE5 #2 TH111231T0000&0Z", "YM2 6 #0 MD1 15 W1 MO 0900 WE #2 TH111231T0000&0Z"},
        {"YM1 6 #2 MD1 15 #2 00011231T000000", "YM1 6 MD1 15 00011231T000000"},
    };
    for (const Case &c : cases) {
        ERG_Rule rule;
        ASSERT_EQ(ERG_Parse(c.in, &rule), ERG_OK) << c.in;
        char out[ERG_TEXT_SIZE];
        EXPECT_EQ(ERG_Generate(&rule, out), ERG_OK);
        EXPECT_STREQ(out, c.out) << c.in;
        ERG_Rule again;
        ASSERT_EQ(ERG_Parse(out, &again), ERG_OK) << out;
        // Comparing both trees shows that the rewritten text kept the end date as a date and added
        // no item or duration to the deepest level.
        EXPECT_EQ(recur_test::Dump(again), recur_test::Dump(rule)) << c.in;
        ERG_FreeRule(&again);
        ERG_FreeRule(&rule);
    }
}

}  // namespace
