// Legacy rule parser: whole trees of accepted rules, errors, and the
// recognisers' limits.
#include <cstring>

#include <gtest/gtest.h>

#include "kavo/kavolib_test.h"
#include "recur/rule_parse.h"
#include "tests/recur/rule_dump.h"

namespace {

// One row of the table: a text, the code the parser must return and the rule it must leave behind.
// Refused texts must leave a cleared rule, so a row checks the outcome of a failure as fully as
// that of a success.
struct ParseCase {
    // Levels that hold lists stop at a token they can't read and keep what came before: "D1 2359
    // 2400 #1" keeps 23:59, and as the "#1" is never reached the duration is the default 2. M has
    // no list and refuses such a token, so "M15 XYZ" fails.
    const char *text;
    // 0 for accepted texts, 20 for the refused ones in this table. A nested level of a kind that
    // its parent can't hold is refused, as in "D1 W1 MO", and so is a second duration or a second
    // end date after M.
    int result;
    const char *tree;  // recur_test::Dump of the rule after the parse
};

// The dump of a rule with kind 0, a null record and an empty end date. Both the empty text, which
// is accepted, and the refused texts end here.
constexpr const char *kCleared = "kind=0 - end=''";

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

// Takes a row through parse, dump and free, and compares the count of live blocks before and
// after. For refused texts this shows that levels built before the error, such as the D of "D1 W1
// MO", are released as well.
TEST_P(ParseTable, GivesTree) {
    const ParseCase &c = GetParam();
    const int64_t live = KAVO_TestLiveBlocks();
    ERG_Rule rule;
    std::memset(&rule, 0x5a, sizeof rule);  // the parser clears the rule first
    EXPECT_EQ(ERG_Parse(c.text, &rule), c.result) << c.text;
    EXPECT_EQ(recur_test::Dump(rule), c.tree) << c.text;
    // Called after failures too, so freeing has to accept a cleared rule. It must also reset kind
    // and record, which the next two checks rely on.
    ERG_FreeRule(&rule);
    EXPECT_EQ(rule.kind, 0);
    EXPECT_EQ(rule.record, nullptr);
    EXPECT_EQ(KAVO_TestLiveBlocks(), live) << c.text;
}

// clang-format off
const ParseCase kCases[] = {
    {"", 0, kCleared},
    {"D2", 0, "kind=2 D(iv=2 times=[] dur=2 nk=0 nested=-) end=''"},
    {"D", 0, "kind=2 D(iv=0 times=[] dur=2 nk=0 nested=-) end=''"},
    {"Y1", 0, "kind=6 YM(iv=1 items=[] dur=2 nk=0 nested=-) end=''"},
    {"M15", 0, "kind=1 M(iv=15 dur=2) end=''"},
    {"MD1 1", 0, "kind=5 MD(iv=1 items=[1] dur=2 nk=0 nested=-) end=''"},
    {"W1 MO TU #0", 0, "kind=3 W(iv=1 groups=[2:[],3:[]] dur=0 nk=0 nested=-) end=''"},
    {"W1 MO 0900 1000 TU 1100 #3", 0,
     "kind=3 W(iv=1 groups=[2:[09:00,10:00],3:[11:00]] dur=3 nk=0 nested=-) end=''"},
    {"W1 0900 MO", 0, "kind=3 W(iv=1 groups=[] dur=2 nk=0 nested=-) end=''"},
    {"  W1   SA$  FRIDAY  ", 0, "kind=3 W(iv=1 groups=[7$:[],6:[]] dur=2 nk=0 nested=-) end=''"},
    {"MP1 1+ 2- MO TU 0900 3+ FR #5", 0,
     "kind=4 MP(iv=1 groups=[{occ=[1,-2] days=[2,3] times=[09:00]},{occ=[3] days=[6] times=[]}] "
     "dur=5 nk=0 nested=-) end=''"},
    {"MP1 1+ MO 0900 TU", 0,
     "kind=4 MP(iv=1 groups=[{occ=[1] days=[2] times=[09:00]}] dur=2 nk=0 nested=-) end=''"},
    {"MP1 1+$ 5- TH$ X+ 1200 #0", 0,
     "kind=4 MP(iv=1 groups=[{occ=[1$,-5] days=[5$] times=[]},{occ=[0] days=[] times=[12:00]}] "
     "dur=0 nk=0 nested=-) end=''"},
    // A duration after an occurrence group is no occurrence.
    {"MP1 1+ #-3", 0, "kind=4 MP(iv=1 groups=[{occ=[1] days=[] times=[]}] dur=-3 nk=0 nested=-) end=''"},
    {"MD1 LD 15- 1$ #0", 0, "kind=5 MD(iv=1 items=[-1,-15,1$] dur=0 nk=0 nested=-) end=''"},
    {"MD1 10+ 3-$ 1000 10000 #4", 0, "kind=5 MD(iv=1 items=[10,-3$,1000] dur=2 nk=0 nested=-) end=''"},
    {"YM1 6 12 #0 MD1 15 #1", 0,
     "kind=6 YM(iv=1 items=[6,12] dur=0 nk=5 nested=MD(iv=1 items=[15] dur=1 nk=0 nested=-)) end=''"},
    {"YM1 13", 0, "kind=6 YM(iv=1 items=[] dur=2 nk=0 nested=-) end=''"},
    {"YM1 0012$ 1 #7", 0, "kind=6 YM(iv=1 items=[12$,1] dur=7 nk=0 nested=-) end=''"},
    {"YD1 1 100$ 366 367 #5", 0, "kind=7 YD(iv=1 items=[1,100$,366] dur=2 nk=0 nested=-) end=''"},
    {"D1 #5 20111231T000000Z", 0, "kind=2 D(iv=1 times=[] dur=5 nk=0 nested=-) end='20111231T000000Z'"},
    {"D1 20111231T000000Z", 0, "kind=2 D(iv=1 times=[] dur=2 nk=0 nested=-) end='20111231T000000Z'"},
    {"D1 #3 junk 20111231T000000Z", 0, "kind=2 D(iv=1 times=[] dur=3 nk=0 nested=-) end=''"},
    {"D1 2359 2400 #1", 0, "kind=2 D(iv=1 times=[23:59] dur=2 nk=0 nested=-) end=''"},
    {"D1 0900$ 1000x 0960 #4", 0, "kind=2 D(iv=1 times=[09:00$,10:00] dur=2 nk=0 nested=-) end=''"},
    {"D1 #5 M30 #4", 0, "kind=2 D(iv=1 times=[] dur=5 nk=0 nested=M(iv=30 dur=4)) end=''"},
    // A frequency token of four characters is a nested rule, not a time.
    {"D1 M100", 0, "kind=2 D(iv=1 times=[] dur=2 nk=0 nested=M(iv=100 dur=2)) end=''"},
    {"YM1 M5 20111231T000000Z", 0,
     "kind=6 YM(iv=1 items=[] dur=2 nk=1 nested=M(iv=5 dur=2)) end='20111231T000000Z'"},
    {"YM1 6 #0 MD1 15 W1 MO 0900 M15 #3 20111231T000000Z", 0,
     "kind=6 YM(iv=1 items=[6] dur=0 nk=5 nested=MD(iv=1 items=[15] dur=2 nk=3 nested="
     "W(iv=1 groups=[2:[09:00]] dur=2 nk=0 nested=M(iv=15 dur=3)))) end='20111231T000000Z'"},
    {"M15 #4 20111231T000000Z", 0, "kind=1 M(iv=15 dur=4) end='20111231T000000Z'"},
    {"M15 20111231T000000Z #4", 0, "kind=1 M(iv=15 dur=4) end='20111231T000000Z'"},
    // A tab is part of a token; numbers are read as atoi reads them.
    {"D1\t#3", 0, "kind=2 D(iv=1 times=[] dur=2 nk=0 nested=-) end=''"},
    {"D99999999999 #-99999999999", 0, "kind=2 D(iv=2147483647 times=[] dur=-2147483648 nk=0 nested=-) end=''"},
    // End dates: 23 characters fit the field; a longer token is no end date.
    {"D1 #3 20111231T000000Z1234567", 0,
     "kind=2 D(iv=1 times=[] dur=3 nk=0 nested=-) end='20111231T000000Z1234567'"},
    {"D1 #3 20111231T000000Z12345678", 0, "kind=2 D(iv=1 times=[] dur=3 nk=0 nested=-) end=''"},
    {"M15 20111231T000000Z12345678", 20, kCleared},
    // Errors.
    {"d1", 20, kCleared},
    {"   ", 20, kCleared},
    {"#3 D1", 20, kCleared},
    {"MPX1 1+", 20, kCleared},
    {"D1 W1 MO", 20, kCleared},
    {"MD1 15 MP1 1+ MO", 20, kCleared},
    {"YM1 6 YD1 100", 20, kCleared},
    {"YM1 6 MD1 15 W1 MO D1", 20, kCleared},
    {"M15 #4 #5", 20, kCleared},
    {"M15 XYZ", 20, kCleared},
    {"M15 20111231T000000Z 20121231T000000Z", 20, kCleared},
    {"MAILTO:someone@example.com#17", 20, kCleared},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rules, ParseTable, ::testing::ValuesIn(kCases));

// The tree can't tell a written "#2" from the default, since both give duration 2; the note keeps
// that difference. It speaks of the top level alone: in "YM1 6 MD1 15 #1" the duration belongs to
// MD, so the note is false.
TEST(Parse, NotesWhetherTheTopLevelWroteItsDuration) {
    struct Case {
        const char *text;
        bool written;
    };
    for (const Case &c :
         {Case{"D1 #2 20111231T000000Z", true}, Case{"D1 20111231T000000Z", false}, Case{"YM1 6 MD1 15 #1", false},
          Case{"YM1 6 #0 MD1 15 #1", true}, Case{"M15 #3", true}, Case{"M15", false}, Case{"", false}}) {
        ERG_Rule rule;
        ERG_ParseNotes notes;
        // Preset to the opposite of the expected value, so the parser has to store both true and
        // false itself, even for the empty text.
        notes.duration_written = !c.written;
        ASSERT_EQ(ERG_Parse(c.text, &rule, &notes), ERG_OK) << c.text;
        EXPECT_EQ(notes.duration_written, c.written) << c.text;
        ERG_FreeRule(&rule);
    }
}

// A null text gives the same result as an empty one. The rule is left uninitialised on purpose of
// the check: the dump matches only if the parser cleared it.
TEST(Parse, AbsentTextIsNoRule) {
    ERG_Rule rule;
    EXPECT_EQ(ERG_Parse(nullptr, &rule), 0);
    EXPECT_EQ(recur_test::Dump(rule), kCleared);
}

}  // namespace
