// Change-log time stamps around the end of summer time, through the loaded
// plug-in with a clock of the test's own: this program defines time(),
// which the plug-in's clock reads, so the hour that local time repeats
// comes when the test wants it. The stamps are the UTC clock's, in order,
// and an anchor by time stamp selects exactly the later changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/host_session.h"
#include "tests/support/utc_time.h"

namespace {

using kavo::test::UtcTime;

// Seconds the clock answers; 0 for the real clock.
std::time_t g_now = 0;

}  // namespace

extern "C" std::time_t time(std::time_t *out) {
    std::time_t now = g_now;
    if (now == 0) {
        timespec real{};
        clock_gettime(CLOCK_REALTIME, &real);
        now = real.tv_sec;
    }
    if (out) *out = now;
    return now;
}

namespace {

using kavo::test::HostRecord;
using kavo::test::HostSession;

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;

// Each zone leaves summer time at the moment given (UTC); the changes come
// 10 minutes before and 10 and 50 minutes after it, inside the hour that
// local time repeats.
TEST(UtcStamps, ChangesInTheRepeatedHourKeepTheirUtcOrder) {
    struct Case {
        const char *zone;
        std::time_t end_of_summer_time;
    };
    const Case cases[] = {
        {"Europe/Berlin", UtcTime(2026, 10, 25, 1, 0)},  // the example: 00:50Z, not 01:50Z
        {"America/Sao_Paulo", UtcTime(2019, 2, 17, 2, 0)},
        {"Pacific/Auckland", UtcTime(2026, 4, 4, 14, 0)},
        {"America/New_York", UtcTime(2026, 11, 1, 6, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        HostSession host;  // sets TZ=UTC; the zone under test comes after
        ASSERT_TRUE(host.loaded());
        setenv("TZ", c.zone, 1);
        tzset();
        ASSERT_EQ(host.t().Open(kCal), KAVO_OK);
        ASSERT_EQ(host.t().CL_Open(kCal, 3, host.tracking16().c_str()), KAVO_OK);

        std::vector<std::string> expected_stamps;
        std::vector<std::string> ids;
        for (int minutes : {-10, 10, 50}) {
            g_now = c.end_of_summer_time + minutes * 60;
            char stamp[20];
            std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", std::gmtime(&g_now));
            expected_stamps.push_back(stamp);
            HostRecord rec(KAVO_ITEM_EVENT, "change at " + std::to_string(minutes));
            char id[KAVO_OBJECT_ID_SIZE] = {};
            tKAVO_Anchor anchor{};
            ASSERT_EQ(host.t().AddObject(kCal, rec.get(), id, &anchor), KAVO_OK);
            EXPECT_EQ(std::string(anchor.timestamp), stamp);
            ids.push_back(id);
        }
        // The object log's stamp line: the clock's second after the close.
        g_now = c.end_of_summer_time + 55 * 60;
        ASSERT_EQ(host.t().CL_Close(kCal), KAVO_OK);

        const std::vector<std::string> lines = host.TrackingLines("wincal_cal_change.log");
        ASSERT_EQ(lines.size(), 3u);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], "M:" + std::to_string(i + 1) + ":" + expected_stamps[i] + ":" + ids[i]);
        char object_stamp[20];
        const std::time_t written = g_now + 1;
        std::strftime(object_stamp, sizeof object_stamp, "%Y%m%dT%H%M%SZ", std::gmtime(&written));
        EXPECT_EQ(host.TrackingLines("wincal_cal_object.log").at(0), object_stamp);

        // Asked for the changes after a UTC moment inside the repeated hour,
        // the host gets the two later ones only.
        ASSERT_EQ(host.t().CL_Open(kCal, 3, host.tracking16().c_str()), KAVO_OK);
        char after[20];
        const std::time_t anchor_time = c.end_of_summer_time + 5 * 60;
        std::strftime(after, sizeof after, "%Y%m%dT%H%M%SZ", std::gmtime(&anchor_time));
        EXPECT_EQ(host.ReadAfter(0, after), (std::vector<std::string>{"M:2:" + ids[1], "M:3:" + ids[2], "end 5"}));
        ASSERT_EQ(host.t().CL_Close(kCal), KAVO_OK);
        ASSERT_EQ(host.t().Close(kCal), KAVO_OK);
        g_now = 0;
    }
    setenv("TZ", "UTC", 1);
    tzset();
}

}  // namespace
