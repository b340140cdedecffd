// Every allocation of a parse can fail: the parse then answers 11, leaves
// the rule cleared, and nothing stays allocated.
#include <gtest/gtest.h>

#include "kavo/kavolib_test.h"
#include "recur/rule_parse.h"
#include "tests/recur/rule_dump.h"

namespace {

TEST(ParseAllocationFailure, EveryAllocationOfADeepRule) {
    const char *kDeep = "YM2 1 6 12$ #0 MP1 1+ 2- MO TU 0900 1000 3+ FR #4 D1 0800 1200$ M15 #3 20111231T000000Z";
    ERG_Rule whole;
    ASSERT_EQ(ERG_Parse(kDeep, &whole), ERG_OK);
    const std::string expected = recur_test::Dump(whole);
    ERG_FreeRule(&whole);

    const int64_t live = KAVO_TestLiveBlocks();
    int failures = 0;
    for (long k = 0;; ++k) {
        KAVO_TestFailAllocAfter(k);
        ERG_Rule rule;
        const int result = ERG_Parse(kDeep, &rule);
        KAVO_TestFailAllocAfter(-1);
        if (result == ERG_OK) {
            EXPECT_EQ(recur_test::Dump(rule), expected);
            ERG_FreeRule(&rule);
            EXPECT_EQ(KAVO_TestLiveBlocks(), live);
            break;
        }
        ++failures;
        EXPECT_EQ(result, ERG_ERR_MEMORY) << k;
        EXPECT_EQ(recur_test::Dump(rule), "kind=0 - end=''") << k;
        EXPECT_EQ(KAVO_TestLiveBlocks(), live) << k;
        ASSERT_LT(k, 1000);
    }
    // 1 + 3 months, nested MP with 2 groups (3 occurrences, 3 weekdays,
    // 2 times), daily with 2 times, minutely: every one was made to fail.
    EXPECT_EQ(failures, 4 + 1 + 2 + 3 + 3 + 2 + 1 + 2 + 1);
}

}  // namespace
