// The open leaves the items of a plainly written calendar unread and reads
// each when it is first used; a calendar it cannot be sure of is read whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/record.h"
#include "kavo/kavo.h"
#include "plugin/commit/commit.h"
#include "plugin/slots/operations.h"
#include "plugin/store/store.h"
#include "tests/support/record_fixture.h"
#include "tests/support/store_test_env.h"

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

}  // namespace
