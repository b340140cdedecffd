// winCal_FindObject through the loaded plug-in, in machine zones on both
// sides of UTC and at odd offsets: the very record the plug-in gives for
// an event finds that event, whatever form its start takes (UTC, a TZID
// with the calendar's own VTIMEZONE or a built-in zone, floating, a date),
// and a record holding the moment of a zoned start in local time finds it
// too; the UTC digits read as local time do not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "tests/support/host_records.h"
#include "tests/support/store_test_env.h"
#include "tests/support/plugin_loader.h"
#include "tests/support/utc_time.h"

namespace {

using kavo::test::UtcTime;

using kavo::test::FindEventId;
using kavo::test::FindOwnRecord;

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;

const char kCalendar[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Find//EN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Plus0530\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:+0530\r\nTZOFFSETTO:+0530\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:utc\r\nSUMMARY:Written in UTC\r\nDTSTART:20261224T090000Z\r\n"
    "DTEND:20261224T100000Z\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:tzid-own\r\nSUMMARY:Zone of the file\r\nDTSTART;TZID=Plus0530:20261224T090000\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:tzid-builtin\r\nSUMMARY:Zone of the library\r\n"
    "DTSTART;TZID=America/New_York:20260704T090000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:floating\r\nSUMMARY:Floating\r\nDTSTART:20261224T090000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:all-day\r\nSUMMARY:All day\r\nDTSTART;VALUE=DATE:20261225\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// The moment (UTC seconds) as local text of the zone in force.
std::string LocalText(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    char text[20];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local);
    return text;
}

TEST(FindByStart, OwnRecordsAndLocalMomentsFindTheirEventsInEveryZone) {
    kavo::test::CalendarEnv env;
    env.PutCalendar(kCalendar);
    kavo::test::PluginLoader plugin(KAVO_PLUGIN_PATH);
    ASSERT_TRUE(plugin.ok()) << plugin.error();
    const tKAVO_StoreInterface &t = plugin.table();

    for (const char *zone : {"Europe/Berlin", "America/Sao_Paulo", "Pacific/Auckland", "Asia/Kathmandu", "UTC"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        ASSERT_EQ(t.Open(kCal), KAVO_OK);

        // The record the plug-in gives for each event finds that event:
        // what a host does before adding, so as not to add a copy.
        for (const char *uid : {"utc", "tzid-own", "tzid-builtin", "floating", "all-day"})
            EXPECT_EQ(FindOwnRecord(t, uid), uid);
        // A record holding the moment as local time, as a peer's record does.
        EXPECT_EQ(FindEventId(t, "Written in UTC", LocalText(UtcTime(2026, 12, 24, 9, 0))), "utc");
        EXPECT_EQ(FindEventId(t, "Written in UTC", "20261224T090000Z"), "utc");
        EXPECT_EQ(FindEventId(t, "Zone of the file", LocalText(UtcTime(2026, 12, 24, 3, 30))), "tzid-own");
        EXPECT_EQ(FindEventId(t, "Zone of the library", LocalText(UtcTime(2026, 7, 4, 13, 0))), "tzid-builtin");
        // The UTC digits read as local time name another moment, except in UTC.
        EXPECT_EQ(FindEventId(t, "Written in UTC", "20261224T090000"),
                  std::string(zone) == "UTC" ? "utc" : "(not found)");
        EXPECT_EQ(t.Close(kCal), KAVO_OK);
    }
    setenv("TZ", "UTC", 1);
    tzset();
}

}  // namespace
