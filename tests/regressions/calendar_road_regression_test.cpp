// Calendar files found by the calendar fuzz target: opened, every item
// enumerated and added back as a record, committed at close and opened
// again. Nothing the host saw or added may vanish on the way.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/vcal/record.h"
#include "plugin/operations.h"
#include "tests/plugin/store_test_env.h"

namespace {

constexpr uint8_t kAllKinds = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS;

uint32_t CountItems() {
    uint32_t count = 0;
    EXPECT_EQ(winCal_GetObjectCount(KAVO_STORE_CALENDAR, kAllKinds, &count), KAVO_OK);
    return count;
}

std::vector<vcal::ObjectPtr> Records() {
    std::vector<vcal::ObjectPtr> records;
    for (bool first = true;; first = false) {
        vcal::ObjectPtr rec(vcal::NewObject());
        const uint32_t result = first ? winCal_GetFirstObject(KAVO_STORE_CALENDAR, kAllKinds, rec.get())
                                      : winCal_GetNextObject(KAVO_STORE_CALENDAR, kAllKinds, rec.get());
        if (result != KAVO_OK) break;
        records.push_back(std::move(rec));
    }
    return records;
}

struct RoadCase {
    const char *name;
    const char *calendar;
};

// The fuzz target's minimised inputs.
const RoadCase kCases[] = {
    // No VCALENDAR around the items: the event sits in an unknown top-level
    // component. It is listed at the first open; after the commit neither
    // it nor the record added back is listed any more.
    {"ItemsUnderAnUnknownTopComponent", "BEGIN:VCAR\nBEGIN:VEVENT\nEND;\nEND:"},
    // The same with a time-zone part (STANDARD) as the top component.
    {"ItemsUnderATimeZonePart", "BEGIN:STANDARD\nBEGIN:VEVENT\nEND:\rEND:"},
};

class CalendarRoad : public testing::TestWithParam<RoadCase> {
protected:
    kavo::test::CalendarEnv env_;
};

// Disabled until the store keeps such items: the commit currently loses them.
TEST_P(CalendarRoad, DISABLED_AddedBackItemsSurviveTheCommit) {
    env_.PutCalendar(GetParam().calendar);
    if (winCal_Open(KAVO_STORE_CALENDAR) != KAVO_OK) return;  // refused files lose nothing
    const uint32_t before = CountItems();
    const std::vector<vcal::ObjectPtr> records = Records();
    ASSERT_EQ(records.size(), before);
    uint32_t added = 0;
    for (const auto &rec : records) {
        char id[KAVO_OBJECT_ID_SIZE] = {};
        if (winCal_AddObject(KAVO_STORE_CALENDAR, rec.get(), id, nullptr) == KAVO_OK) ++added;
    }
    ASSERT_EQ(winCal_Close(KAVO_STORE_CALENDAR), KAVO_OK);

    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK) << env_.CalendarBytes();
    EXPECT_EQ(CountItems(), before + added) << env_.CalendarBytes();
    winCal_Close(KAVO_STORE_CALENDAR);
}

INSTANTIATE_TEST_SUITE_P(Found, CalendarRoad, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
