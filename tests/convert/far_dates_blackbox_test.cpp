// Dates libical's constructors refuse (years after 3000, the no-date value
// of 1 January 4501 among them): a record's date goes into the file as a
// value libical reads back, and comes back to the host as it went in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/host_records.h"
#include "tests/support/store_test_env.h"
#include "tests/support/plugin_loader.h"

namespace {

using kavo::test::HostTextNode;
using kavo::test::OwnedHostRecord;
using kavo::test::SlotText;

struct Case {
    const char *name;
    uint8_t kind;
    int slot;
    const char *in;    // the slot's text; null for a slot left empty
    const char *line;  // the line the file gets
    int back_slot;     // where the record read back holds it (0: records do not carry it)
    const char *back;
};

// clang-format off
const Case kCases[] = {
    {"unreadable event start", KAVO_ITEM_EVENT, 7, "garbage", "DTSTART:45010101T000000", 7, "45010101T000000"},
    {"event start of 4501", KAVO_ITEM_EVENT, 7, "45010101T000000", "DTSTART:45010101T000000", 7,
     "45010101T000000"},
    {"event exception date of 4501", KAVO_ITEM_EVENT, 15, "45010101T000000", "EXDATE:45010101T000000", 15,
     "45010101T000000"},
    {"task due of 4501", KAVO_ITEM_TASK, 4, "45010101T000000", "DUE:45010101T000000", 4, "45010101T000000"},
    {"task due date of 4501", KAVO_ITEM_TASK, 4, "45010101", "DUE;VALUE=DATE:45010101", 4, "45010101"},
    {"task completed in 4501", KAVO_ITEM_TASK, 2, "45010101T000000Z", "COMPLETED:45010101T000000Z", 2,
     "45010101T000000Z"},
    {"task reminder in 4501", KAVO_ITEM_TASK, 11, "45010101T000000Z", "TRIGGER;VALUE=DATE-TIME:45010101T000000Z",
     0, ""},
};
// clang-format on

TEST(FarDates, RecordToFileToRecord) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        kavo::test::CalendarEnv env;
        kavo::test::PluginLoader plugin(KAVO_PLUGIN_PATH);
        ASSERT_TRUE(plugin.ok()) << plugin.error();
        const tKAVO_StoreInterface &t = plugin.table();
        ASSERT_EQ(t.Open(KAVO_STORE_CALENDAR), KAVO_OK);
        std::string id;
        {
            OwnedHostRecord rec;
            rec.rec().object_type = KAVO_OBJECT_TYPE_CALENDAR;
            rec.rec().item_kind = c.kind;
            std::strcpy(rec.rec().version, "1.0");
            rec.rec().fields[9 - 1] = HostTextNode("far away");
            rec.rec().fields[c.slot - 1] = HostTextNode(c.in);
            char made[KAVO_OBJECT_ID_SIZE] = {};
            ASSERT_EQ(t.AddObject(KAVO_STORE_CALENDAR, rec.get(), made, nullptr), KAVO_OK);
            id = made;
        }
        ASSERT_EQ(t.Close(KAVO_STORE_CALENDAR), KAVO_OK);
        const std::string written = env.CalendarBytes();
        EXPECT_NE(written.find(std::string("\r\n") + c.line + "\r\n"), std::string::npos) << written;
        EXPECT_EQ(written.find("00000000T000000"), std::string::npos);

        ASSERT_EQ(t.Open(KAVO_STORE_CALENDAR), KAVO_OK);
        OwnedHostRecord back;
        ASSERT_EQ(t.GetObjectById(KAVO_STORE_CALENDAR, id.c_str(), back.get()), KAVO_OK);
        if (c.back_slot != 0) {
            EXPECT_EQ(SlotText(back.rec(), c.back_slot), c.back);
        }
        t.Close(KAVO_STORE_CALENDAR);
        EXPECT_EQ(env.CalendarBytes(), written) << "read back unchanged, nothing to write";
    }
}

}  // namespace
