// The open leaves the items of a plainly written calendar unread and reads
// each when it is first used; a calendar it cannot be sure of is read whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/record.h"
#include "kavo/kavo.h"
#include "plugin/commit/commit.h"
#include "plugin/slots/operations.h"
#include "plugin/store/item_hash.h"
#include "plugin/store/store.h"
#include "plugin/text/calendar_read.h"
#include "tests/support/record_fixture.h"
#include "tests/support/store_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::test::CalendarEnv;

constexpr const char kPlain[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:p-1\r\nSUMMARY:first\r\nDTSTART:20260105T100000Z\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:p-2\r\nSUMMARY:second\r\nDTSTART:20260106T100000Z\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:soon\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    // A property after an alarm: the writer would not copy it whole, so the
    // open reads it at once.
    "BEGIN:VTODO\r\nUID:p-3\r\nSUMMARY:third\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT1H\r\n"
    "END:VALARM\r\nPRIORITY:1\r\nEND:VTODO\r\n"
    "BEGIN:VEVENT\r\nUID:p-4\r\nSUMMARY:fourth\r\nDTSTART:20260108T100000Z\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

size_t Unread() { return wincal_Store().lines.UnreadCount(); }

class LazyReading : public ::testing::Test {
protected:
    void TearDown() override { winCal_Close(KAVO_STORE_CALENDAR); }
    CalendarEnv env_;
};

TEST_F(LazyReading, ItemsAreReadWhenFirstUsedAndWrittenFromTheirTextUntilThen) {
    env_.PutCalendar(kPlain);
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    EXPECT_EQ(Unread(), 3u);
    uint32_t count = 0;
    ASSERT_EQ(winCal_GetObjectCount(KAVO_STORE_CALENDAR, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, &count), KAVO_OK);
    EXPECT_EQ(count, 4u);
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(winCal_GetFirstObjectId(KAVO_STORE_CALENDAR, KAVO_KINDS_EVENTS, id), KAVO_OK);
    EXPECT_STREQ(id, "p-1");
    EXPECT_EQ(Unread(), 3u) << "identifiers come from the lines";

    kavo::test::OwnedRecord second;
    ASSERT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "p-2", second.get()), KAVO_OK);
    EXPECT_EQ(Unread(), 2u);

    // A change to one item: the others are written as the file holds them,
    // and an item read after the commit reads from the text written.
    ASSERT_EQ(winCal_DeleteObject(KAVO_STORE_CALENDAR, "p-1", nullptr), KAVO_OK);
    ASSERT_EQ(winCal_CommitCalendar(wincal_Store()), 0);
    const std::string written = env_.CalendarBytes();
    EXPECT_EQ(written.find("UID:p-1"), std::string::npos);
    EXPECT_NE(written.find("BEGIN:VEVENT\r\nUID:p-4\r\nSUMMARY:fourth\r\nDTSTART:20260108T100000Z\r\nEND:VEVENT\r\n"),
              std::string::npos);
    EXPECT_EQ(Unread(), 1u);
    kavo::test::OwnedRecord fourth;
    ASSERT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "p-4", fourth.get()), KAVO_OK);
    EXPECT_EQ(Unread(), 0u);
    EXPECT_EQ(kavo::test::SlotTexts(fourth.get(), EVENT_SUMMARY), std::vector<std::string>{"fourth"});
}

// Calendars the open cannot be sure of are parsed whole, as they always were.
TEST_F(LazyReading, ACalendarNotPlainlyWrittenIsReadWhole) {
    const std::string item = "BEGIN:VEVENT\r\nUID:w-1\r\nSUMMARY:one\r\nEND:VEVENT\r\n";
    // clang-format off
    const struct {
        const char *why;
        std::string text;
    } cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF" "BEGIN:VCALENDAR\r\n" + item + "END:VCALENDAR\r\n"},
        {"a CR alone", "BEGIN:VCALENDAR\r\n" + item + "X-A:b\rc\r\nEND:VCALENDAR\r\n"},
        {"an empty line", "BEGIN:VCALENDAR\r\n\r\n" + item + "END:VCALENDAR\r\n"},
        {"a boundary in lower case", "BEGIN:VCALENDAR\r\nbegin:VEVENT\r\nUID:w-1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"a component it does not know", "BEGIN:VCALENDAR\r\n" + item + "BEGIN:VJOURNAL\r\nUID:j\r\nEND:VJOURNAL\r\n"
                                          "END:VCALENDAR\r\n"},
        {"a line libical may not read cleanly", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:w-1\r\nLOCATION:\r\n"
                                                "END:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"something after the calendar", "BEGIN:VCALENDAR\r\n" + item + "END:VCALENDAR\r\nX-AFTER:1\r\n"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        env_.PutCalendar(c.text);
        ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
        EXPECT_EQ(Unread(), 0u);
        winCal_Close(KAVO_STORE_CALENDAR);
    }
}

// A first synchronisation of a plainly written calendar: the items whose
// lines tell their hash stay unread, and get their new stamp in their text;
// the file written is the one the whole reading writes, whether an item is
// read before the close (the stamp then goes into its tree) or after it.
TEST_F(LazyReading, AFirstSynchronisationStampsUnreadItemsInTheirText) {
    std::string calendar = kPlain;
    // An old stamp among p-2's lines, which the new one replaces after its
    // last property; and an item whose rule libical writes in another
    // order, which is read to be hashed.
    calendar.replace(calendar.find("UID:p-2\r\n"), 9, "UID:p-2\r\nX-BT-COMP-HASH:AAAA\r\n");
    calendar.replace(calendar.find("END:VCALENDAR"), 0,
                     "BEGIN:VEVENT\r\nUID:p-5\r\nDTSTART:20260109T100000Z\r\nRRULE:BYDAY=MO;FREQ=WEEKLY\r\n"
                     "END:VEVENT\r\n");
    auto synchronise = [&](wincal_OpenReading reading, bool read_before_close, size_t *unread_after) {
        CalendarEnv env;
        kavo::test::TempDir tracking;
        const std::u16string dir(tracking.path().begin(), tracking.path().end());
        env.PutCalendar(calendar);
        wincal_SetOpenReading(reading);
        EXPECT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
        EXPECT_EQ(winCal_CL_Open(KAVO_STORE_CALENDAR, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, dir.c_str()), KAVO_OK);
        *unread_after = Unread();
        kavo::test::OwnedRecord second;
        if (read_before_close) {
            EXPECT_EQ(winCal_GetObjectById(KAVO_STORE_CALENDAR, "p-2", second.get()), KAVO_OK);
        }
        EXPECT_EQ(winCal_CL_Close(KAVO_STORE_CALENDAR), KAVO_OK);
        // Read after the close from the text written, or before it: the
        // tree holds the stamp either way.
        icalcomponent *item = wincal_FindItemByUid("p-2");
        std::string stored, computed;
        wincal_GetStoredHash(item, &stored);
        wincal_ComputeHash(item, &computed);
        EXPECT_EQ(stored, computed);
        winCal_Close(KAVO_STORE_CALENDAR);
        wincal_SetOpenReading(wincal_OpenReading::kLazy);
        return env.CalendarBytes();
    };
    size_t unread_whole = 0, unread_lazy = 0;
    const std::string whole = synchronise(wincal_OpenReading::kWhole, false, &unread_whole);
    EXPECT_EQ(unread_whole, 0u);
    for (bool read_before_close : {false, true}) {
        SCOPED_TRACE(read_before_close ? "p-2 read before the close" : "nothing read");
        EXPECT_EQ(synchronise(wincal_OpenReading::kLazy, read_before_close, &unread_lazy), whole);
        EXPECT_EQ(unread_lazy, 3u) << "p-1, p-2 and p-4 unread; p-3 read at the open, p-5 to be hashed";
    }
    const size_t p2 = whole.find("UID:p-2\r\n");
    ASSERT_NE(p2, std::string::npos);
    EXPECT_EQ(whole.find("AAAA"), std::string::npos);
    const std::string stamped = "UID:p-2\r\nSUMMARY:second\r\nDTSTART:20260106T100000Z\r\nX-BT-COMP-HASH:";
    EXPECT_EQ(whole.compare(p2, stamped.size(), stamped), 0) << whole.substr(p2, 120);
}

}  // namespace
