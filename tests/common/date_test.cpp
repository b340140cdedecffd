// Dates: OLE arithmetic, ISO 8601 reading and writing, local time <-> UTC,
// in a zone one hour ahead of UTC (with summer time) and in UTC itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "common/date.h"
#include "tests/support/trace_capture.h"

namespace {

using kavo::test::TraceClear;
using kavo::test::TraceLines;

// The zone belongs to the whole process. tzset makes the C library take up the new TZ, which local
// time calls might otherwise not notice.
void SetZone(const char *zone) {
    setenv("TZ", zone, 1);
    tzset();
}

// Time fields left out mean midnight. Impossible values such as month 13 are passed through here
// on purpose, since the functions under test have to refuse them.
DATE_Parts Parts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DATE_MakeParts(y, mo, d, h, mi, s); }

// The flags ask for ISO form, with the time, in local time, so the stored fields are written
// without conversion or a "Z".
std::string Local(double date) { return DATE_ToText(date, true, true, true); }

// Each TEST_P of this fixture runs once per zone, and Berlin() picks the expected value. TearDown
// goes back to UTC so that later tests do not inherit the zone.
class DateZoneTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        SetZone(GetParam());
        TraceClear();
    }
    void TearDown() override { SetZone("UTC"); }
    // The parameter is a C string, so it is wrapped in std::string to compare text and not
    // pointers.
    bool Berlin() const { return std::string(GetParam()) == "Europe/Berlin"; }
};

// Day 0 is 30 December 1899. The whole part counts days and the fraction is the time of day, even
// below zero: -1.25 is day -1 plus a quarter of a day, 29 December at 06:00. The first and last
// accepted years, 100 and 9999, are both covered.
TEST(DateOle, KnownValuesAndNegativeDates) {
    // clang-format off
    struct Case {
        DATE_Parts parts;
        double date;
    } cases[] = {
        {Parts(1899, 12, 30), 0.0},
        {Parts(1899, 12, 30, 12), 0.5},
        {Parts(1899, 12, 29, 6), -1.25},
        {Parts(1900, 1, 1), 2.0},
        {Parts(4501, 1, 1), DATE_NONE},
        {Parts(2008, 3, 15, 9, 30), 39522.0 + 9.5 / 24},
        {Parts(100, 1, 1), -657434.0},
        {Parts(9999, 12, 31, 23, 59, 59), 2958465.0 + 86399.0 / 86400},
    };
    // clang-format on
    for (const auto &c : cases) {
        DATE_Value v = DATE_FromParts(c.parts);
        EXPECT_EQ(v.status, DATE_Status::Valid) << c.date;
        EXPECT_NEAR(v.date, c.date, 1e-9) << c.date;
        DATE_Parts back;
        // Fractions such as 9.5 / 24 have no exact double, so reading back must absorb that error
        // to give the exact second.
        ASSERT_TRUE(DATE_ToParts(c.date, &back));
        EXPECT_EQ(back.year, c.parts.year);
        EXPECT_EQ(back.month, c.parts.month);
        EXPECT_EQ(back.day, c.parts.day);
        EXPECT_EQ(back.hour, c.parts.hour);
        EXPECT_EQ(back.minute, c.parts.minute);
        EXPECT_EQ(back.second, c.parts.second);
    }
    DATE_Parts p;
    ASSERT_TRUE(DATE_ToParts(39522.0, &p));  // 15 March 2008
    EXPECT_EQ(p.day_of_week, 6);             // a Saturday
    EXPECT_EQ(p.milliseconds, 0);
}

// Fields out of range are refused, not carried over: month 13 does not become January of the next
// year, and hour 24 does not become the next midnight. 29 February passes in 2008 and fails in
// 2007.
TEST(DateOle, RoundTripCheckMarksImpossibleDates) {
    EXPECT_EQ(DATE_FromParts(Parts(2008, 13, 1)).status, DATE_Status::Invalid);
    EXPECT_EQ(DATE_FromParts(Parts(2008, 3, 32)).status, DATE_Status::Invalid);
    EXPECT_EQ(DATE_FromParts(Parts(2007, 2, 29)).status, DATE_Status::Invalid);
    EXPECT_EQ(DATE_FromParts(Parts(2008, 2, 29)).status, DATE_Status::Valid);
    EXPECT_EQ(DATE_FromParts(Parts(2008, 3, 15, 24)).status, DATE_Status::Invalid);
    EXPECT_EQ(DATE_FromParts(Parts(10000, 1, 1)).status, DATE_Status::Invalid);
    DATE_Parts p;
    // 3e6 lies beyond 2958465, the last day of 9999. NaN compares false with everything, so a
    // plain "too small or too large" test would let it through.
    EXPECT_FALSE(DATE_ToParts(3e6, &p));
    EXPECT_FALSE(DATE_ToParts(NAN, &p));
}

// Below zero, raw OLE values run backwards within a day: 18:00 is -1.75 and 06:00 is -1.25. The
// linear number adds the fraction to the whole day, -1 + 0.25 = -0.75, so it can be compared and
// subtracted.
TEST(DateOle, LinearDayNumber) {
    EXPECT_DOUBLE_EQ(DATE_Linear(1.5), 1.5);
    EXPECT_DOUBLE_EQ(DATE_Linear(-1.25), -0.75);  // 29 Dec 1899 06:00
    EXPECT_DOUBLE_EQ(DATE_Linear(-2.75), -1.25);
    EXPECT_GT(DATE_Linear(-1.75), DATE_Linear(-1.25));  // 18:00 comes after 06:00 of that day
}

TEST_P(DateZoneTest, ReadsTheAcceptedForms) {
    // Only the texts ending in "Z" use the offset: 08:30Z is 09:30 in Berlin. The others are
    // already local and read the same in both zones.
    const int offset = Berlin() ? 1 : 0;  // winter in Berlin: UTC+1
    struct Case {
        const char *text;
        DATE_Parts local;
    } cases[] = {
        {"20080315", Parts(2008, 3, 15)},
        {"20080315T0930", Parts(2008, 3, 15, 9, 30)},
        {"20080315T093000", Parts(2008, 3, 15, 9, 30)},
        {"20080315T09", Parts(2008, 3, 15, 9)},
        {"20080315T083000Z", Parts(2008, 3, 15, 8 + offset, 30)},
        {"2008-03-15T083000Z", Parts(2008, 3, 15, 8 + offset, 30)},
        {"2008-03-15T09:30:00", Parts(2008, 3, 15, 9)},
        {"2008-03-15", Parts(2008, 3, 15)},
    };
    for (const auto &c : cases) {
        DATE_Value v = DATE_FromIso8601(c.text);
        EXPECT_EQ(v.status, DATE_Status::Valid) << c.text;
        EXPECT_NEAR(v.date, DATE_FromParts(c.local).date, 1e-9) << c.text;
    }
    EXPECT_TRUE(TraceLines().empty());
}

// Berlin is two hours ahead in July, so 08:30Z becomes 10:30; the winter offset would give 09:30.
TEST_P(DateZoneTest, SummerTimeUtcTextUsesTheDaylightBias) {
    DATE_Value v = DATE_FromIso8601("20080715T083000Z");
    EXPECT_EQ(Local(v.date), Berlin() ? "20080715T103000" : "20080715T083000");
}

TEST_P(DateZoneTest, UnreadableTextTracesAndGivesNone) {
    for (const char *text : {"20080315X093000", "20080315T093000+", "March"}) {
        TraceClear();
        DATE_Value v = DATE_FromIso8601(text);
        // The status stays Valid for unreadable text, so a caller has to compare the date with
        // DATE_NONE to notice it. The trace line is the only other sign.
        EXPECT_EQ(v.date, DATE_NONE) << text;
        EXPECT_EQ(v.status, DATE_Status::Valid) << text;
        ASSERT_EQ(TraceLines().size(), 1u) << text;
        EXPECT_EQ(TraceLines()[0], std::string("KAVO:  Error in date '") + text + "' - cannot convert from 8601");
    }
}

TEST_P(DateZoneTest, EmptyTextIsNoDateWithoutTrace) {
    // The cast gives both list elements the type const char *; with a bare nullptr the list's type
    // could not be deduced.
    for (const char *text : {"", static_cast<const char *>(nullptr)}) {
        DATE_Value v = DATE_FromIso8601(text);
        EXPECT_EQ(v.date, DATE_NONE);
        EXPECT_EQ(v.status, DATE_Status::Valid);
    }
    EXPECT_TRUE(TraceLines().empty());
}

// Text that has the right form but names an impossible day is Invalid, unlike unreadable text,
// which gives DATE_NONE with status Valid.
TEST_P(DateZoneTest, ImpossibleDateIsInvalid) {
    EXPECT_EQ(DATE_FromIso8601("20081315").status, DATE_Status::Invalid);
    EXPECT_EQ(DATE_FromIso8601("20080230T120000").status, DATE_Status::Invalid);
    // With a zone the fields are checked before conversion, not carried over.
    DATE_Value utc = DATE_FromIso8601("20081315T083000Z");
    EXPECT_EQ(utc.status, DATE_Status::Invalid);
    EXPECT_EQ(utc.date, DATE_NONE);
    DATE_Parts out;
    EXPECT_FALSE(DATE_LocalToUtc(Parts(2008, 2, 30, 12), &out));
    // Day 0 would turn into 31 December 2007 in a conversion that normalises its fields.
    EXPECT_FALSE(DATE_UtcToLocal(Parts(2008, 1, 0), &out));
}

// The flags choose ISO form, time included, and local time. Without the time, the ISO date is the
// same whichever way the last flag is set.
TEST_P(DateZoneTest, WritesEveryFlagRow) {
    const double date = DATE_FromParts(Parts(2008, 3, 15, 9, 30)).date;
    EXPECT_EQ(DATE_ToText(date, true, false, true), "20080315");
    EXPECT_EQ(DATE_ToText(date, true, false, false), "20080315");
    EXPECT_EQ(DATE_ToText(date, true, true, true), "20080315T093000");
    EXPECT_EQ(DATE_ToText(date, true, true, false), Berlin() ? "20080315T083000Z" : "20080315T093000Z");
    EXPECT_EQ(DATE_ToText(date, false, true, false),
              Berlin() ? "Sat, 15 Mar 2008 08:30:00 UT" : "Sat, 15 Mar 2008 09:30:00 UT");
    // The long form is in UTC and has the time even when the flags ask for local time without it.
    EXPECT_EQ(DATE_ToText(date, false, false, true),
              Berlin() ? "Sat, 15 Mar 2008 08:30:00 UT" : "Sat, 15 Mar 2008 09:30:00 UT");
    const double summer = DATE_FromParts(Parts(2008, 7, 15, 9, 30)).date;
    EXPECT_EQ(DATE_ToText(summer, true, true, false), Berlin() ? "20080715T073000Z" : "20080715T093000Z");
    // Crossing midnight and the day name with it.
    const double early = DATE_FromParts(Parts(2008, 3, 16, 0, 30)).date;
    // In Berlin 00:30 on the 16th is 23:30Z on the 15th, so the date and the day name must both
    // come from the converted fields.
    EXPECT_EQ(DATE_ToText(early, false, true, false),
              Berlin() ? "Sat, 15 Mar 2008 23:30:00 UT" : "Sun, 16 Mar 2008 00:30:00 UT");
    // DATE_NONE gets no special treatment when written: it comes out as 1 January 4501. Callers
    // that want empty text must test for it first.
    EXPECT_EQ(DATE_ToText(DATE_NONE, true, true, true), "45010101T000000");
    EXPECT_EQ(DATE_ToText(5e6, true, true, true), "Invalid DateTime");
    EXPECT_EQ(DATE_ToText(5e6, true, true, false), "Invalid DateTime");
    EXPECT_TRUE(TraceLines().empty());
}

TEST_P(DateZoneTest, LocalAndUtcConvertBothWays) {
    DATE_Parts utc, local;
    ASSERT_TRUE(DATE_LocalToUtc(Parts(2008, 1, 10, 12), &utc));
    EXPECT_EQ(utc.hour, Berlin() ? 11 : 12);
    ASSERT_TRUE(DATE_LocalToUtc(Parts(2008, 7, 10, 12), &utc));
    EXPECT_EQ(utc.hour, Berlin() ? 10 : 12);
    // The hour's shift carries through day, month and year: 23:30Z on 31 December 2008 is 00:30 on
    // 1 January 2009 in Berlin.
    ASSERT_TRUE(DATE_UtcToLocal(Parts(2008, 12, 31, 23, 30), &local));
    EXPECT_EQ(local.year, Berlin() ? 2009 : 2008);
    EXPECT_EQ(local.hour, Berlin() ? 0 : 23);
    EXPECT_EQ(local.minute, 30);
}

TEST_P(DateZoneTest, IsoTextRoundTrips) {
    // The second text falls in Berlin's repeated hour: 00:30Z and 01:30Z are both 02:30 local time
    // on that day. Only the later one, in winter time, is expected to survive the trip through
    // local time.
    for (const char *text : {"20080315T083000Z", "20081026T013000Z", "19991231T235959Z"}) {
        DATE_Value v = DATE_FromIso8601(text);
        EXPECT_EQ(DATE_ToText(v.date, true, true, false), text);
    }
}

// Read into UTC, stamps an hour apart inside the hour that local time
// repeats stay an hour apart and in order; a text without zone is local.
TEST_P(DateZoneTest, UtcReadingKeepsTheRepeatedHourApart) {
    // Summer time ends at 01:00Z on this day, so both stamps are 02:50 in Berlin. Read into local
    // time they would be equal, and their order would be lost.
    const DATE_Value before = DATE_FromIso8601Utc("20261025T005000Z");
    const DATE_Value after = DATE_FromIso8601Utc("20261025T015000Z");
    ASSERT_EQ(before.status, DATE_Status::Valid);
    ASSERT_EQ(after.status, DATE_Status::Valid);
    EXPECT_NEAR(DATE_Linear(after.date) - DATE_Linear(before.date), 1.0 / 24, 1e-9);
    // The value already holds UTC, so it is written with the local flag to show the fields as
    // stored; the UTC flag would convert them a second time.
    EXPECT_EQ(DATE_ToText(before.date, true, true, true), "20261025T005000");
    EXPECT_EQ(DATE_ToText(DATE_FromIso8601Utc("20260715T120000").date, true, true, true),
              Berlin() ? "20260715T100000" : "20260715T120000");
    EXPECT_EQ(DATE_FromIso8601Utc("").date, DATE_NONE);
    EXPECT_EQ(DATE_FromIso8601Utc("March").date, DATE_NONE);
}

// Berlin() treats any other zone as UTC, so adding a zone here also means extending the expected
// values in the tests.
INSTANTIATE_TEST_SUITE_P(Zones, DateZoneTest, ::testing::Values("Europe/Berlin", "UTC"));

}  // namespace
