// The file a commit writes reads back as the tree that was written, for
// every sample and for files holding what libical reads with trouble; a
// second and a third rewrite change nothing more.
#include <gtest/gtest.h>

#include "plugin/slots/operations.h"
#include "plugin/store/item_hash.h"
#include "plugin/store/store.h"
#include "tests/support/store_test_env.h"
#include "tests/plugin/tree_reads_back.h"
#include "tests/support/samples.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::FileTreeText;
using kavo::test::SampleBytes;
using kavo::test::SampleNames;
using kavo::test::StoreTreeText;

const char *const kTroubled[] = {
    // unread lines, in an item and in its alarm; a property libical keeps
    // but complains about
    "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nDTSTAMP;VALUE=DATE:20261201\nAALARM:20261222T083000\n"
    "RRULE:RRULE:FREQ=WEEKLY\nx-lower:kept\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nREPEAT:\n"
    "END:VALARM\nEND:VEVENT\nEND:VCALENDAR\n",
    // the same where the file holds an error line of its own, so that each
    // line is read alone
    "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a2\nDTSTAMP;VALUE=DATE:20261201\nX-LIC-ERROR:held by the file\n"
    "AALARM:20261222T083000\nCATEGORIES:a,b\nEND:VEVENT\nEND:VCALENDAR\n",
    // lists, folds, blanks, quoting
    "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:b\nSUMMARY: blanks \nEXDATE:20261223T090000Z,20261224T090000Z\n"
    "EXDATE:20261225T090000Z\nCATEGORIES:Foo,Foo\\,Bar,Bar\nDESCRIPTION:folded\n\twith a tab\n"
    "ATTENDEE;CN=\"Doe, John\":mailto:j@example.com\nEND:VEVENT\nEND:VCALENDAR\n",
    // components libical does not know, at both levels, nested
    "BEGIN:VCALENDAR\nBEGIN:UNKNOWN\nBEGIN:VEVENT\nUID:in\nEND:VEVENT\nEND:UNKNOWN\nBEGIN:VEVENT\nUID:c\n"
    "BEGIN:VLOCATION\nNAME:x\nEND:VLOCATION\nBEGIN:X-PART\nBEGIN:X-INNER\nX-A:b\nEND:X-INNER\nEND:X-PART\n"
    "END:VEVENT\nBEGIN:VTODO2\nUID:t\nEND:VTODO2\nEND:VCALENDAR\n",
    // time zones where libical reverses them: inside an item, at the top
    "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:g\nBEGIN:VTIMEZONE\nTZID:One\nEND:VTIMEZONE\nBEGIN:VTIMEZONE\n"
    "TZID:Two\nEND:VTIMEZONE\nEND:VEVENT\nEND:VCALENDAR\nBEGIN:VTIMEZONE\nTZID:Three\nEND:VTIMEZONE\n"
    "BEGIN:VTIMEZONE\nTZID:Four\nEND:VTIMEZONE\n",
    // the boundary words alone, which the parser cannot read
    "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:i\nBEGIN:VALARM\nACTION:DISPLAY\nBEGIN\nTRIGGER:-PT5M\nEND\n"
    "END:VALARM\nEND:VEVENT\nEND:VCALENDAR\n",
    // a file that ends inside a component libical does not know
    "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:h\nEND:VEVENT\nEND:VCALENDAR\nBEGIN:VEVDENT\nUID:x\nBEGIN:X-IN\nX-A:b\n",
    // no calendar around the items, two calendars
    "BEGIN:VEVENT\nUID:d\nEND:VEVENT\n",
    "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:e\nEND:VEVENT\nEND:VCALENDAR\n"
    "BEGIN:VCALENDAR\nBEGIN:VTODO\nUID:f\nEND:VTODO\nEND:VCALENDAR\n",
};

class RewriteReadsBack : public ::testing::TestWithParam<std::string> {
protected:
    void TearDown() override { winCal_Close(KAVO_STORE_CALENDAR); }

    // Opens, stamps every item (as a first synchronisation does), checks
    // that the committed file reads back as the tree; the bytes written.
    std::string StampAndCommit() {
        EXPECT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
        for (icalcomponent *item = wincal_FirstItem(3); item; item = wincal_NextItem(3)) {
            std::string current, stored;
            wincal_RefreshHash(item, &current, &stored);
        }
        wincal_MarkChanged();
        const std::string held = StoreTreeText();
        winCal_Close(KAVO_STORE_CALENDAR);
        EXPECT_EQ(FileTreeText(env_.calendar()), held);
        return env_.CalendarBytes();
    }
    CalendarEnv env_;
};

TEST_P(RewriteReadsBack, WrittenFileIsTheTreeAndRewritesChangeNothingMore) {
    const std::string &param = GetParam();
    env_.PutCalendar(param.rfind("fixture", 0) == 0 ? kTroubled[std::stoi(param.substr(7))] : SampleBytes(param));
    const std::string first = StampAndCommit();
    const std::string second = StampAndCommit();
    EXPECT_EQ(StampAndCommit(), second);
    // Items outside the first calendar become items of the one calendar
    // written, and are stamped the next time; elsewhere nothing changes.
    if (param.rfind("fixture", 0) != 0) {
        EXPECT_EQ(second, first);
    }
}

std::vector<std::string> Cases() {
    std::vector<std::string> cases;
    for (const std::string &name : SampleNames("ics")) cases.push_back("ics/" + name);
    cases.push_back("large/math-birthdays-1321-events.ics");
    for (size_t i = 0; i < sizeof kTroubled / sizeof kTroubled[0]; ++i) cases.push_back("fixture" + std::to_string(i));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SamplesAndFixtures, RewriteReadsBack, ::testing::ValuesIn(Cases()),
                         kavo::test::SampleTestName);

// A stored hash that is out of date is replaced: its old line is not
// written for the new property (which may sit where the old one was).
TEST(RewriteReadsBackStory, ReplacedHashIsWrittenAsTheNewValue) {
    CalendarEnv env;
    env.PutCalendar(
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nSUMMARY:x\nX-BT-COMP-HASH:stale\n"
        "X-BT-COMP-HASH:another\nEND:VEVENT\nEND:VCALENDAR\n");
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    icalcomponent *item = wincal_FirstItem(3);
    std::string current, stored;
    wincal_RefreshHash(item, &current, &stored);
    winCal_Close(KAVO_STORE_CALENDAR);
    const std::string written = env.CalendarBytes();
    EXPECT_EQ(written.find("stale"), std::string::npos);
    EXPECT_EQ(written.find("another"), std::string::npos);
    EXPECT_NE(written.find("X-BT-COMP-HASH:" + current + "\r\n"), std::string::npos) << written;
}

}  // namespace
