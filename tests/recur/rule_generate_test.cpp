// Legacy rule generator: token forms, what is left out, and the bound of
// 511 characters.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "recur/rule_generate.h"
#include "tests/recur/rule_build.h"

namespace {

using namespace recur_test;

// Runs the generator into a buffer filled with 'x', so that neither the text nor its terminator
// can come from what was there before. A test that expects a failure passes the error code and
// still gets the text back to compare.
std::string Generate(const ERG_Rule &rule, int expected_result = ERG_OK) {
    char out[ERG_TEXT_SIZE];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(ERG_Generate(&rule, out), expected_result);
    return out;
}

TEST(Generate, WritesEveryLevelAndItemForm) {
    {
        OwnedRule r(ERG_KIND_DAILY, Daily(1, 0));
        EXPECT_EQ(Generate(r.rule), "D1 #0");
    }
    {
        // Duration 2 is the default and leaves no "#2" in the text, while the 0 of the rule above
        // is written as "#0".
        OwnedRule r(ERG_KIND_DAILY, Daily(2, 2, Times({{9, 0}, {17, 30, true}})));
        EXPECT_EQ(Generate(r.rule), "D2 0900 1730$");
    }
    {
        OwnedRule r(ERG_KIND_WEEKLY, Weekly(1, 10, WeekdayGroup(2, Times({{8, 15}}), WeekdayGroup(6))),
                    "20120131T000000Z");
        EXPECT_EQ(Generate(r.rule), "W1 MO 0815 FR #10 20120131T000000Z");
    }
    {
        // Occurrences carry a sign in both directions, "1+" and "1-"; the day numbers of the next
        // rule mark only negative values, so 15 stays "15".
        OwnedRule r(ERG_KIND_MONTHLY_POS,
                    MonthlyPos(1, 0, OccurrenceGroup(Numbers({{1}, {-1}}), Weekdays({{1}}), nullptr)));
        EXPECT_EQ(Generate(r.rule), "MP1 1+ 1- SU #0");
    }
    {
        OwnedRule r(ERG_KIND_MONTHLY_DAY, NumberLevel(1, 0, Numbers({{-1}, {15}})));
        EXPECT_EQ(Generate(r.rule), "MD1 1- 15 #0");
    }
    {
        // A level's duration stands before its nested level, so "#0" belongs to YM and "#1" to MD.
        OwnedRule r(ERG_KIND_YEARLY_MONTH,
                    NumberLevel(1, 0, Numbers({{6}}), ERG_KIND_MONTHLY_DAY, NumberLevel(1, 1, Numbers({{15}}))));
        EXPECT_EQ(Generate(r.rule), "YM1 6 #0 MD1 15 #1");
    }
    {
        OwnedRule r(ERG_KIND_YEARLY_DAY, NumberLevel(3, 10, Numbers({{1}, {100, true}, {366}})));
        EXPECT_EQ(Generate(r.rule), "YD3 1 100$ 366 #10");
    }
    {
        OwnedRule r(ERG_KIND_MINUTELY, Minutely(15, 4), "20111231T000000Z");
        EXPECT_EQ(Generate(r.rule), "M15 #4 20111231T000000Z");
    }
}

TEST(Generate, FlagsSignsAndNestedLevels) {
    {
        // The flag follows the sign, as in "3+$". The daily level has duration 2 and so goes
        // straight from "D1" to "M30", and the end date comes once, after the deepest level.
        OwnedRule r(ERG_KIND_MONTHLY_POS,
                    MonthlyPos(2, 5,
                               OccurrenceGroup(Numbers({{3, true}, {-2}}), Weekdays({{5, true}, {7}}),
                                               Times({{23, 59}}),
                                               OccurrenceGroup(Numbers({{2}}), nullptr, Times({{9, 30}}))),
                               ERG_KIND_DAILY, Daily(1, 2, nullptr, Minutely(30, 0))),
                    "20111231T000000Z");
        EXPECT_EQ(Generate(r.rule), "MP2 3+$ 2- TH$ SA 2359 2+ 0930 #5 D1 M30 #0 20111231T000000Z");
    }
    {
        // Zero has no sign in this form, and a negative duration keeps its minus in front: "#-3".
        OwnedRule r(ERG_KIND_MONTHLY_DAY, NumberLevel(1, -3, Numbers({{-15, true}, {0}})));
        EXPECT_EQ(Generate(r.rule), "MD1 15-$ 0 #-3");
    }
}

TEST(Generate, LeavesOutWhatHasNoForm) {
    {  // weekdays outside 1 to 7 write nothing; a level without groups only its head
        OwnedRule r(ERG_KIND_WEEKLY, Weekly(1, 2, WeekdayGroup(0, nullptr, WeekdayGroup(2, nullptr, WeekdayGroup(8)))));
        EXPECT_EQ(Generate(r.rule), "W1 MO");
        OwnedRule empty(ERG_KIND_WEEKLY, Weekly(1, 5));
        EXPECT_EQ(Generate(empty.rule), "W1 #5");
    }
    {  // nested kinds outside a level's range are skipped
        // A skipped level takes its whole text with it: neither a second head nor the inner "#1"
        // appears, and the call still succeeds.
        OwnedRule yearly(ERG_KIND_YEARLY_MONTH,
                         NumberLevel(1, 0, Numbers({{6}}), ERG_KIND_YEARLY_MONTH, NumberLevel(1, 1)));
        EXPECT_EQ(Generate(yearly.rule), "YM1 6 #0");
        OwnedRule monthly(ERG_KIND_MONTHLY_DAY, NumberLevel(1, 0, nullptr, ERG_KIND_MONTHLY_DAY, NumberLevel(1, 1)));
        EXPECT_EQ(Generate(monthly.rule), "MD1 #0");
    }
}

// With kLD only the unflagged -1 turns into "LD"; a flagged -1 stays "1-$" and -2 stays "2-".
// Without the argument the same rule gives "1-" throughout.
TEST(Generate, LastDayAsLDOnRequest) {
    OwnedRule r(ERG_KIND_YEARLY_MONTH, NumberLevel(1, 0, Numbers({{1}}), ERG_KIND_MONTHLY_DAY,
                                                   NumberLevel(1, 3, Numbers({{-1}, {-1, true}, {-2}}))));
    char out[ERG_TEXT_SIZE];
    EXPECT_EQ(ERG_Generate(&r.rule, out, ERG_LastDay::kLD), ERG_OK);
    EXPECT_STREQ(out, "YM1 1 #0 MD1 LD 1-$ 2- #3");
    EXPECT_EQ(Generate(r.rule), "YM1 1 #0 MD1 1- 1-$ 2- #3");
}

TEST(Generate, KindWithoutRuleFailsWithEmptyText) {
    for (int32_t kind : {0, 8, -1}) {
        ERG_Rule rule{};
        rule.kind = kind;
        EXPECT_EQ(Generate(rule, ERG_ERR_KIND), "") << kind;
    }
    // A valid kind with a null record fails with the same code as a kind outside 1 to 7.
    ERG_Rule no_record{};
    no_record.kind = ERG_KIND_DAILY;
    EXPECT_EQ(Generate(no_record, ERG_ERR_KIND), "");
    // Starts out non-empty, so the check below shows that even a null rule makes the generator
    // write an empty text.
    char out[ERG_TEXT_SIZE] = "x";
    EXPECT_EQ(ERG_Generate(nullptr, out), ERG_ERR_KIND);
    EXPECT_STREQ(out, "");
}

// A daily rule with n times of 5 characters each: "D1" + n * " 0900" + tail.
ERG_Rule *DailyWithTimes(OwnedRule &owner, int n) {
    // Builds the list by putting new elements in front, which is enough here because the times are
    // equal.
    ERG_Time *head = nullptr;
    for (int i = 0; i < n; ++i) {
        ERG_Time *t = recur::NewZeroed<ERG_Time>();
        *t = {9, 0, 0, head};
        head = t;
    }
    // Replaces the list head, so the rule must be a daily one that has no times yet.
    static_cast<ERG_Daily *>(owner.rule.record)->times = head;
    return &owner.rule;
}

TEST(Generate, BoundOf511CharactersIsKept) {
    // The canary lies directly behind the output in the same struct, so a write past the end of
    // out changes it and shows up in the last check.
    struct Guarded {
        char out[ERG_TEXT_SIZE];
        char canary[32];
    };
    struct Case {
        int duration;
        size_t length;  // 0: too long
    };
    // "D1" + 101 * " 0900" is 507 characters; the duration makes 510, 511 or 512.
    for (const Case &c : {Case{0, 510}, Case{10, 511}, Case{100, 0}, Case{-1000000, 0}}) {
        OwnedRule owner(ERG_KIND_DAILY, Daily(1, c.duration));
        Guarded g;
        std::memset(&g, 'x', sizeof g);
        const int result = ERG_Generate(DailyWithTimes(owner, 101), g.out);
        EXPECT_EQ(result, c.length ? ERG_OK : ERG_ERR_TOO_LONG) << c.duration;
        // For a rule that is too long c.length is 0, so this also demands an empty text and not
        // one cut off at the bound.
        EXPECT_EQ(std::strlen(g.out), c.length) << c.duration;
        EXPECT_EQ(std::string(g.canary, sizeof g.canary), std::string(sizeof g.canary, 'x'));
    }
    {  // the end date, written last, is what crosses the bound
        // Without the date the rule would fit: 2 characters for the head, 99 * 5 for the times and
        // 3 for " #0" make 500. A space and the 16 characters of the date bring it to 517.
        OwnedRule owner(ERG_KIND_DAILY, Daily(1, 0), "20111231T000000Z");
        char out[ERG_TEXT_SIZE];
        EXPECT_EQ(ERG_Generate(DailyWithTimes(owner, 99), out), ERG_ERR_TOO_LONG);  // 500 + 17
        EXPECT_STREQ(out, "");
    }
}

}  // namespace
