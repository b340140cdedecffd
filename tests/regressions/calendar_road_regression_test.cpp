// Calendar files found by the calendar fuzz target: opened, every item
// enumerated and added back as a record, committed at close and opened
// again. Nothing the host saw or added may vanish on the way.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/vcal/record.h"
#include "plugin/slots/operations.h"
#include "tests/support/store_test_env.h"
#include "tests/support/temp_dir.h"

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
    const char *calendar;         // the file's text, or
    const char *input = nullptr;  // a file of tests/regressions/inputs
};

void PrintTo(const RoadCase &c, std::ostream *out) { *out << c.name; }

std::string CalendarText(const RoadCase &c) {
    if (!c.input) return c.calendar;
    return kavo::test::ReadFile(std::string(KAVO_SOURCE_DIR) + "/tests/regressions/inputs/" + c.input);
}

// The fuzz target's minimised inputs.
const RoadCase kCases[] = {
    // No VCALENDAR around the items: the event sits in an unknown top-level
    // component. It is listed at the first open; after the commit neither
    // it nor the record added back is listed any more.
    {"ItemsUnderAnUnknownTopComponent", "BEGIN:VCAR\nBEGIN:VEVENT\nEND;\nEND:"},
    // The same with a time-zone part (STANDARD) as the top component.
    {"ItemsUnderATimeZonePart", "BEGIN:STANDARD\nBEGIN:VEVENT\nEND:\rEND:"},
    // A top-level VTIMEZONE, which libical puts ahead of any calendar.
    {"ItemsUnderATopTimeZone", "BEGIN:VTIMEZONE\nBEGIN:VEVENT\nEND:\nEND:"},
    // Found as they stand: "END;STANDARD" is a component end to the parser;
    // kept as an unread line and written back, it ended the time zone early
    // and the items after it left the calendar.
    {"EndLineWithParameters", nullptr, "end-line-with-parameters.ics"},
    // Damaged components at the top level next to the calendar.
    {"TopLevelComponents", nullptr, "top-level-components.ics"},
};

class CalendarRoad : public testing::TestWithParam<RoadCase> {
protected:
    kavo::test::CalendarEnv env_;
};

TEST_P(CalendarRoad, AddedBackItemsSurviveTheCommit) {
    env_.PutCalendar(CalendarText(GetParam()));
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
    // Components the parser left outside the calendar may join it once the
    // file is written in the fixed form; nothing may go.
    EXPECT_GE(CountItems(), before + added) << env_.CalendarBytes();
    winCal_Close(KAVO_STORE_CALENDAR);
}

INSTANTIATE_TEST_SUITE_P(Found, CalendarRoad, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
