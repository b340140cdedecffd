// Mapping between legacy rule text in a host record and iCalendar
// recurrences, checked through libical's own recurrence reader.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libical/ical.h>

#include "kavo/kavolib_test.h"
#include "recur/rrule_map.h"
#include "tests/support/trace_capture.h"
#include "tests/recur/prop_chain.h"

namespace {

using recur_test::Field;
using Texts = std::vector<std::string>;

// The trace lines of the rule mapping (other modules trace too, for
// example the character set choice on first use).
Texts ErgLines() {
    Texts lines;
    for (const std::string &line : kavo::test::TraceLines()) {
        if (line.rfind("KAVO:  ERG", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// True when libical reads text as a recurrence with a frequency.
bool LibicalAccepts(const std::string &text) {
    icalerror_clear_errno();
    const icalrecurrencetype r = icalrecurrencetype_from_string(text.c_str());
    return r.freq != ICAL_NO_RECURRENCE && icalerrno == ICAL_NO_ERROR;
}

struct ToICalCase {
    const char *legacy;
    const char *rrule;  // "" when nothing is written
};

class LegacyToICal : public ::testing::TestWithParam<ToICalCase> {};

TEST_P(LegacyToICal, GivesRRuleText) {
    const ToICalCase &c = GetParam();
    Field field(c.legacy);
    std::string out;
    EXPECT_EQ(wincal_FilliCalendarRRule(out, field.first), 1) << c.legacy;
    EXPECT_EQ(out, c.rrule) << c.legacy;
    if (!out.empty()) {
        EXPECT_TRUE(LibicalAccepts(out)) << out;
    }
}

const ToICalCase kToICal[] = {
    {"", ""},
    {"W2 MO TU #4", "FREQ=WEEKLY;COUNT=4;INTERVAL=2;BYDAY=MO,TU"},
    {"MP1 2+ TU #0", "FREQ=MONTHLY;BYDAY=2TU"},
    {"MP3 1- TH 2- FR #0", "FREQ=MONTHLY;INTERVAL=3;BYDAY=-1TH,-2FR"},
    {"MD1 15 #0 20111231T000000Z", "FREQ=MONTHLY;BYMONTHDAY=15;UNTIL=20111231T000000Z"},
    {"D1 #0", "FREQ=DAILY;INTERVAL=1"},
    // A duration token wins over an end date; without one the end date ends the rule.
    {"D1 #5 20111231T000000Z", "FREQ=DAILY;COUNT=5;INTERVAL=1"},
    {"D1 #2 20111231T000000Z", "FREQ=DAILY;COUNT=2;INTERVAL=1"},
    {"D1 20111231T000000Z", "FREQ=DAILY;INTERVAL=1;UNTIL=20111231T000000Z"},
    // An end date without a time is a date UNTIL (the item gives it the start's form).
    {"D1 20051112", "FREQ=DAILY;INTERVAL=1;UNTIL=20051112"},
    {"D1 #0 20051112", "FREQ=DAILY;INTERVAL=1;UNTIL=20051112"},
    {"YM1 6 MD1 15 #1 20111231T000000", "FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=15;UNTIL=20111231T000000"},
    // An end date that is no date-time would make the RRULE unreadable.
    {"D1 2011123xT000000", "FREQ=DAILY;COUNT=2;INTERVAL=1"},
    {"D1 #0 20111331T000000", "FREQ=DAILY;INTERVAL=1"},
    {"D0 #0", "FREQ=DAILY"},
    // iCalendar has no INTERVAL below 1 and no COUNT below 1.
    {"MD0 #0", "FREQ=MONTHLY"},
    {"MP #0", "FREQ=MONTHLY"},
    {"D1 #-3", "FREQ=DAILY;INTERVAL=1"},
    {"MD1 #-3", "FREQ=MONTHLY"},
    // libical refuses an RRULE whose interval does not fit 16 bits.
    {"D100000 #0", "FREQ=DAILY;INTERVAL=32767"},
    {"MD99999999999 1 #0", "FREQ=MONTHLY;INTERVAL=32767;BYMONTHDAY=1"},
    {"YM1 6 #-1", "FREQ=YEARLY;BYMONTH=6"},
    {"W1", "FREQ=WEEKLY;COUNT=2;INTERVAL=1"},
    {"W1 MO 0900 FR$ #0 20061231T000000", "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,FR;UNTIL=20061231T000000"},
    {"YM1 6 #0 MD1 15 #1", "FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=15"},
    {"YD2 100 #3", "FREQ=YEARLY;COUNT=3;INTERVAL=2;BYYEARDAY=100"},
    // Each value once; positions and days outside the month are left out.
    {"MP1 1+ 1+ MO MO #0", "FREQ=MONTHLY;BYDAY=1MO"},
    {"MP1 7+ 0+ 2+ FR #0", "FREQ=MONTHLY;BYDAY=2FR"},
    {"MD1 15 15 0 32 40- #0", "FREQ=MONTHLY;BYMONTHDAY=15"},
    // A day level under a yearly rule without months would fall in every
    // month of the RRULE; it is left out, as is any other nested rule.
    {"YM1 #0 MD1 15 #1", "FREQ=YEARLY"},
    {"YM1 6 #0 W1 MO", "FREQ=YEARLY;BYMONTH=6"},
    {"MD1 1 #0 D1 #3", "FREQ=MONTHLY;BYMONTHDAY=1"},
    // A position without a weekday has no iCalendar form: no BYDAY part.
    {"MP1 1+", "FREQ=MONTHLY;COUNT=2"},
    // Minutely rules have no iCalendar form, and an end date alone is no rule.
    {"M15 #3", ""},
    {"M15 20111231T000000Z", ""},
};

INSTANTIATE_TEST_SUITE_P(Rules, LegacyToICal, ::testing::ValuesIn(kToICal));

TEST(LegacyToICalLeftOut, TracesTheRulesThatLoseParts) {
    struct Case {
        const char *legacy;
        bool traced;
    };
    for (const Case &c : {
             Case{"W1 MO 0900 #0", true},
             Case{"W1 MO$ #0", true},
             Case{"D1 #0 M30", true},
             Case{"MP1 1+ #0", true},
             Case{"MP1 6+ MO #0", true},
             Case{"MD1 0 #0", true},
             Case{"D1 #5 20111231T000000Z", true},
             Case{"YM1 #0 MD1 15 #1", true},
             Case{"YM1 6 #0 MD2 15 #1", true},
             Case{"YM1 6 #0 MD1 15 #1 D1", true},
             Case{"D40000 #0", true},
             Case{"MD1 1 15 #0", false},
             Case{"YM1 6 MD1 15 #1", false},
             Case{"YM1 11 #0 MP1 4+ TH", false},
             Case{"W1 MO 20260302T235900", false},
             Case{"M15 #3", false},
         }) {
        Field field(c.legacy);
        kavo::test::TraceClear();
        std::string out;
        EXPECT_EQ(wincal_FilliCalendarRRule(out, field.first), 1) << c.legacy;
        const Texts traced{std::string("KAVO:  ERG rule parts without an iCalendar form left out: '") + c.legacy + "'"};
        EXPECT_EQ(ErgLines(), c.traced ? traced : Texts{}) << c.legacy;
    }
}

TEST(LegacyToICalFailure, UnparsableTextLeavesOutAndTraces) {
    Field field("d1 #3");
    kavo::test::TraceClear();
    std::string out = "kept";
    EXPECT_EQ(wincal_FilliCalendarRRule(out, field.first), 0);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(ErgLines(), Texts{"KAVO:  ERG_Parse failed: 'd1 #3' (code=20)"});
}

TEST(LegacyToICalFailure, OutOfMemoryIsCode11) {
    Field field("W1 MO TU #0");
    const int64_t live = KAVO_TestLiveBlocks();
    kavo::test::TraceClear();
    std::string out;
    KAVO_TestFailAllocAfter(1);  // the weekly record, not its first group
    const int result = wincal_FilliCalendarRRule(out, field.first);
    KAVO_TestFailAllocAfter(-1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ErgLines(), Texts{"KAVO:  ERG_Parse failed: 'W1 MO TU #0' (code=11)"});
    EXPECT_EQ(KAVO_TestLiveBlocks(), live);
}

TEST(LegacyToICalFailure, TextIsCutTo511Characters) {
    // The rule ends after 511 characters of blanks; what follows is cut off.
    const std::string head = "D1 #0";
    Field field((head + std::string(511 - head.size(), ' ') + "W1 trailing").c_str());
    std::string out;
    EXPECT_EQ(wincal_FilliCalendarRRule(out, field.first), 1);
    EXPECT_EQ(out, "FREQ=DAILY;INTERVAL=1");

    kavo::test::TraceClear();
    Field bad(("d" + std::string(600, 'x')).c_str());
    EXPECT_EQ(wincal_FilliCalendarRRule(out, bad.first), 0);
    EXPECT_EQ(ErgLines(), Texts{"KAVO:  ERG_Parse failed: 'd" + std::string(510, 'x') + "' (code=20)"});
}

TEST(LegacyToICalFailure, NoNodeIsAnEmptyRule) {
    std::string out;
    EXPECT_EQ(wincal_FilliCalendarRRule(out, nullptr), 1);
    EXPECT_EQ(out, "");
}

// ---- iCalendar recurrence to legacy text ----

const icaltimetype kJune15 = icaltime_from_string("20260615T093000");

icalrecurrencetype Recurrence(const char *text) {
    icalrecurrencetype r = icalrecurrencetype_from_string(text);
    EXPECT_NE(r.freq, ICAL_NO_RECURRENCE) << text;
    return r;
}

struct FromICalCase {
    const char *rrule;
    const char *legacy;
    const char *back;  // what the legacy text maps back to
};

class ICalToLegacy : public ::testing::TestWithParam<FromICalCase> {};

TEST_P(ICalToLegacy, GivesLegacyTextThatMapsBack) {
    const FromICalCase &c = GetParam();
    Field field;
    wincal_FillVCalendarRRule(kJune15, Recurrence(c.rrule), &field.first);
    ASSERT_EQ(field.Texts(), Texts{c.legacy}) << c.rrule;

    std::string back;
    EXPECT_EQ(wincal_FilliCalendarRRule(back, field.first), 1);
    EXPECT_EQ(back, c.back);
    EXPECT_TRUE(LibicalAccepts(back)) << back;
}

const FromICalCase kFromICal[] = {
    {"FREQ=DAILY;COUNT=10", "D1 #10", "FREQ=DAILY;COUNT=10;INTERVAL=1"},
    {"FREQ=DAILY;COUNT=2", "D1", "FREQ=DAILY;COUNT=2;INTERVAL=1"},
    {"FREQ=WEEKLY;BYDAY=MO,WE", "W1 MO WE #0", "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE"},
    {"FREQ=WEEKLY", "W1 #0", "FREQ=WEEKLY;INTERVAL=1"},
    {"FREQ=MONTHLY;INTERVAL=2", "MD2 15 #0", "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=15"},
    {"FREQ=MONTHLY;BYDAY=2MO", "MP1 2+ MO #0", "FREQ=MONTHLY;BYDAY=2MO"},
    {"FREQ=MONTHLY;BYDAY=1MO,3WE,3MO,1WE,-1FR", "MP1 1+ 3+ MO WE 1- FR #0", "FREQ=MONTHLY;BYDAY=1MO,1WE,3MO,3WE,-1FR"},
    {"FREQ=MONTHLY;BYMONTHDAY=-1,-2,10", "MD1 LD 2- 10 #0", "FREQ=MONTHLY;BYMONTHDAY=-1,-2,10"},
    {"FREQ=YEARLY;COUNT=5", "YM1 6 #5 MD1 15 #1", "FREQ=YEARLY;COUNT=5;BYMONTH=6;BYMONTHDAY=15"},
    {"FREQ=YEARLY;BYMONTH=3", "YM1 3 #0 MD1 15 #1", "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=15"},
    {"FREQ=YEARLY;BYMONTH=1,7;BYMONTHDAY=1,15,-1", "YM1 1 7 #0 MD1 1 15 LD #3",
     "FREQ=YEARLY;BYMONTH=1,7;BYMONTHDAY=1,15,-1"},
    {"FREQ=YEARLY;BYMONTH=3,10;BYDAY=-1SU", "YM1 3 10 #0 MP1 1- SU #1", "FREQ=YEARLY;BYMONTH=3,10;BYDAY=-1SU"},
    {"FREQ=YEARLY;INTERVAL=4;BYYEARDAY=1,366", "YD4 1 366 #0", "FREQ=YEARLY;INTERVAL=4;BYYEARDAY=1,366"},
    {"FREQ=DAILY;BYDAY=SA,SU;COUNT=4", "W1 SA SU #4", "FREQ=WEEKLY;COUNT=4;INTERVAL=1;BYDAY=SA,SU"},
    // UNTIL becomes the legacy end date without a duration token, which
    // reads as "until", so the end survives the round trip.
    // A date UNTIL includes its whole day.
    {"FREQ=DAILY;UNTIL=20111231", "D1 20111231T235959", "FREQ=DAILY;INTERVAL=1;UNTIL=20111231T235959"},
    {"FREQ=WEEKLY;BYDAY=TU;UNTIL=20111231T235959Z", "W1 TU 20111231T235959Z",
     "FREQ=WEEKLY;INTERVAL=1;BYDAY=TU;UNTIL=20111231T235959Z"},
    {"FREQ=MONTHLY;UNTIL=20300101T120000", "MD1 15 20300101T120000",
     "FREQ=MONTHLY;BYMONTHDAY=15;UNTIL=20300101T120000"},
    {"FREQ=YEARLY;INTERVAL=2;UNTIL=20301231T000000Z", "YM2 6 MD1 15 #1 20301231T000000Z",
     "FREQ=YEARLY;INTERVAL=2;BYMONTH=6;BYMONTHDAY=15;UNTIL=20301231T000000Z"},
    // Without a legacy form: the rule on the start's day, as before.
    {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=1", "MD1 15 #0", "FREQ=MONTHLY;BYMONTHDAY=15"},
    {"FREQ=MONTHLY;BYMONTHDAY=13;BYDAY=FR", "MD1 15 #0", "FREQ=MONTHLY;BYMONTHDAY=15"},
    {"FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", "YM1 6 #0 MD1 15 #1", "FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=15"},
    {"FREQ=YEARLY;BYDAY=20MO", "YM1 6 #0 MD1 15 #1", "FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=15"},
    {"FREQ=DAILY;BYHOUR=9,17", "D1 #0", "FREQ=DAILY;INTERVAL=1"},
    {"FREQ=DAILY;INTERVAL=2;BYDAY=MO", "D2 #0", "FREQ=DAILY;INTERVAL=2"},
    {"FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=SU,MO", "W2 SU MO #0", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO"},
};

INSTANTIATE_TEST_SUITE_P(Recurrences, ICalToLegacy, ::testing::ValuesIn(kFromICal));

TEST(ICalToLegacyEdges, PositionedWeekdaysWriteNothingForTheirGroup) {
    icalrecurrencetype r;
    icalrecurrencetype_clear(&r);
    r.freq = ICAL_WEEKLY_RECURRENCE;
    r.interval = 1;
    r.by_day[0] = 2 + 16;  // second Monday
    r.by_day[1] = 3;
    r.by_day[2] = -(5 + 8);  // last Thursday
    r.by_day[3] = ICAL_RECURRENCE_ARRAY_MAX;
    Field field;
    wincal_FillVCalendarRRule(kJune15, r, &field.first);
    EXPECT_EQ(field.Texts(), Texts{"W1 TU #0"});
}

TEST(ICalToLegacyEdges, NoStartGivesDayAndMonthZero) {
    Field field;
    wincal_FillVCalendarRRule(icaltime_null_time(), Recurrence("FREQ=MONTHLY"), &field.first);
    wincal_FillVCalendarRRule(icaltime_null_time(), Recurrence("FREQ=YEARLY"), &field.first);
    EXPECT_EQ(field.Texts(), (Texts{"MD1 0 #0", "YM1 0 #0 MD1 0 #1"}));
}

TEST(ICalToLegacyEdges, NewNodeGoesAtTheEndOfTheChain) {
    Field field("W1 MO #0");
    wincal_FillVCalendarRRule(kJune15, Recurrence("FREQ=DAILY;COUNT=3"), &field.first);
    EXPECT_EQ(field.Texts(), (Texts{"W1 MO #0", "D1 #3"}));
}

TEST(ICalToLegacyEdges, RecurrenceWithoutLegacyFormAddsNothing) {
    for (const char *rrule : {"FREQ=HOURLY;COUNT=3", "FREQ=MINUTELY", "FREQ=SECONDLY"}) {
        kavo::test::TraceClear();
        Field field;
        wincal_FillVCalendarRRule(kJune15, Recurrence(rrule), &field.first);
        EXPECT_EQ(field.first, nullptr) << rrule;
        EXPECT_EQ(ErgLines(), Texts{"KAVO:  ERG_Generate failed (code=1)"}) << rrule;
    }
}

TEST(ICalToLegacyEdges, RecordThatCannotBeAllocatedAddsNothing) {
    const int64_t live = KAVO_TestLiveBlocks();
    kavo::test::TraceClear();
    Field field;
    KAVO_TestFailAllocAfter(0);
    wincal_FillVCalendarRRule(kJune15, Recurrence("FREQ=DAILY"), &field.first);
    KAVO_TestFailAllocAfter(-1);
    EXPECT_EQ(field.first, nullptr);
    EXPECT_EQ(ErgLines(), Texts{"KAVO:  ERG_Generate failed (code=1)"});
    EXPECT_EQ(KAVO_TestLiveBlocks(), live);
}

TEST(ICalToLegacyEdges, RecurrencesWithoutLegacyFormTraceWhatIsLeftOut) {
    for (const char *rrule : {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=1", "FREQ=WEEKLY;BYDAY=2MO", "FREQ=DAILY;BYMINUTE=5"}) {
        kavo::test::TraceClear();
        Field field;
        wincal_FillVCalendarRRule(kJune15, Recurrence(rrule), &field.first);
        EXPECT_EQ(field.Texts().size(), 1u) << rrule;
        const Texts lines = ErgLines();
        ASSERT_EQ(lines.size(), 1u) << rrule;
        EXPECT_EQ(lines[0].rfind("KAVO:  ERG rule parts without a legacy form left out: 'FREQ=", 0), 0u) << lines[0];
    }
    kavo::test::TraceClear();
    Field field;
    wincal_FillVCalendarRRule(kJune15, Recurrence("FREQ=YEARLY;BYMONTH=6;BYDAY=-1MO"), &field.first);
    EXPECT_EQ(ErgLines(), Texts{});
}

TEST(ICalToLegacyEdges, FormBeyondTheBoundFallsBackToTheStartsDay) {
    // Every day of the year: more than 511 characters of year days.
    icalrecurrencetype r;
    icalrecurrencetype_clear(&r);
    r.freq = ICAL_YEARLY_RECURRENCE;
    r.interval = 1;
    for (int i = 0; i < 366; ++i) r.by_year_day[i] = static_cast<short>(i + 1);
    r.by_year_day[366] = ICAL_RECURRENCE_ARRAY_MAX;
    kavo::test::TraceClear();
    Field field;
    wincal_FillVCalendarRRule(kJune15, r, &field.first);
    EXPECT_EQ(field.Texts(), Texts{"YM1 6 #0 MD1 15 #1"});
    EXPECT_EQ(ErgLines().size(), 1u);
}

TEST(ICalToLegacyEdges, TooManyWeekdaysForTheBoundAddNothing) {
    // Every weekday many times over, in weeks that start on Sunday, which
    // only the rule on the start's day can carry: more than 511 characters.
    icalrecurrencetype r;
    icalrecurrencetype_clear(&r);
    r.freq = ICAL_WEEKLY_RECURRENCE;
    r.interval = 2;
    r.week_start = ICAL_SUNDAY_WEEKDAY;
    for (int i = 0; i < 200; ++i) r.by_day[i] = static_cast<short>(1 + i % 7);
    r.by_day[200] = ICAL_RECURRENCE_ARRAY_MAX;
    kavo::test::TraceClear();
    const int64_t live = KAVO_TestLiveBlocks();
    Field field;
    wincal_FillVCalendarRRule(kJune15, r, &field.first);
    EXPECT_EQ(field.first, nullptr);
    EXPECT_EQ(ErgLines(), Texts{"KAVO:  ERG_Generate failed (code=30)"});
    EXPECT_EQ(KAVO_TestLiveBlocks(), live);
}

}  // namespace
