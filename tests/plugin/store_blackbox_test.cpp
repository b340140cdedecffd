// The built plug-in, loaded with dlopen as a host loads it: open, close,
// count and enumerate through the operation table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tests/support/store_test_env.h"
#include "tests/support/plugin_loader.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::Crlf;
using kavo::test::PluginLoader;
using kavo::test::SampleBytes;

// The order of the members matters: env_ is built first, so the environment points at the test's
// own folder before the library is loaded, and it is destroyed last, after the loader.
class StoreBlackBoxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin_.ok()) << plugin_.error(); }
    // Runs even when SetUp failed and there is no table to call, hence the check. For a test that
    // has closed the store itself this is a second close.
    void TearDown() override {
        if (plugin_.ok()) table().Close(KAVO_STORE_CALENDAR);
    }
    const tKAVO_StoreInterface &table() const { return plugin_.table(); }
    // Stops at the first result other than KAVO_OK, so an error also ends the list; tests
    // therefore compare its size with a known count.
    std::vector<std::string> Enumerate(uint8_t mask) const {
        std::vector<std::string> ids;
        char id[KAVO_OBJECT_ID_SIZE];
        for (uint32_t rc = table().GetFirstObjectId(KAVO_STORE_CALENDAR, mask, id); rc == KAVO_OK;
             rc = table().GetNextObjectId(KAVO_STORE_CALENDAR, mask, id))
            ids.push_back(id);
        return ids;
    }
    CalendarEnv env_;
    PluginLoader plugin_{KAVO_PLUGIN_PATH};
};

// No calendar is put in place first. The count starts at 9 so that the 0 read afterwards must have
// been written by the call.
TEST_F(StoreBlackBoxTest, MissingCalendarIsCreatedWithFiveLines) {
    ASSERT_EQ(table().Open(KAVO_STORE_CALENDAR), KAVO_OK);
    uint32_t count = 9;
    EXPECT_EQ(table().GetObjectCount(KAVO_STORE_CALENDAR, 3, &count), KAVO_OK);
    EXPECT_EQ(count, 0u);
    char id[KAVO_OBJECT_ID_SIZE] = "junk";
    EXPECT_EQ(table().GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_ERR_NO_MORE_OBJECTS);
    EXPECT_EQ(table().Close(KAVO_STORE_CALENDAR), KAVO_OK);
    EXPECT_EQ(env_.CalendarBytes(),
              "BEGIN:VCALENDAR\r\nMETHOD:PUBLISH\r\nVERSION:2.0\r\n"
              "PRODID:-//Tarvex Corporation//Linkmere Client\r\nEND:VCALENDAR\r\n");
}

// The kinds add up, 14 events and 13 tasks making 27. Opening twice, counting and enumerating are
// all reads, so the close must leave the file's bytes as they were.
TEST_F(StoreBlackBoxTest, RealCalendarCountsEnumeratesAndKeepsItsBytes) {
    std::string bytes = SampleBytes("ics/apple-ical-1.5-todos-exdate-attach.ics");
    env_.PutCalendar(bytes);
    ASSERT_EQ(table().Open(KAVO_STORE_CALENDAR), KAVO_OK);
    ASSERT_EQ(table().Open(KAVO_STORE_CALENDAR), KAVO_OK) << "a second open changes nothing";
    uint32_t events = 0, tasks = 0, all = 0;
    EXPECT_EQ(table().GetObjectCount(KAVO_STORE_CALENDAR, KAVO_KINDS_EVENTS, &events), KAVO_OK);
    EXPECT_EQ(table().GetObjectCount(KAVO_STORE_CALENDAR, KAVO_KINDS_TASKS, &tasks), KAVO_OK);
    EXPECT_EQ(table().GetObjectCount(KAVO_STORE_CALENDAR, 3, &all), KAVO_OK);
    EXPECT_EQ(events, 14u);
    EXPECT_EQ(tasks, 13u);
    EXPECT_EQ(all, 27u);
    std::vector<std::string> ids = Enumerate(3);
    EXPECT_EQ(ids.size(), 27u);
    EXPECT_EQ(Enumerate(KAVO_KINDS_TASKS).size(), 13u);
    for (const std::string &id : ids) EXPECT_NE(bytes.find("UID:" + id), std::string::npos) << id;
    EXPECT_EQ(table().Close(KAVO_STORE_CALENDAR), KAVO_OK);
    EXPECT_EQ(env_.CalendarBytes(), bytes);
}

// Counting and enumerating share one position in the store. Of 41 items only one identifier has
// been handed out, yet the next call reports the end because the count has moved that position.
TEST_F(StoreBlackBoxTest, CountAfterFirstIdentifierEndsTheEnumeration) {
    env_.PutCalendar(SampleBytes("ics/apple-ical-tv-guide-alarms.ics"));
    ASSERT_EQ(table().Open(KAVO_STORE_CALENDAR), KAVO_OK);
    char id[KAVO_OBJECT_ID_SIZE];
    ASSERT_EQ(table().GetFirstObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_OK);
    uint32_t count = 0;
    table().GetObjectCount(KAVO_STORE_CALENDAR, 3, &count);
    EXPECT_EQ(count, 41u);
    EXPECT_EQ(table().GetNextObjectId(KAVO_STORE_CALENDAR, 3, id), KAVO_ERR_NO_MORE_OBJECTS);
}

// The set shows that no identifier was given twice. Opening again after the close shows that they
// are read from the file, in the same order, and not made anew.
TEST_F(StoreBlackBoxTest, ItemWithoutIdentifierGetsOneThatReachesTheFile) {
    env_.PutCalendar(SampleBytes("vcs/malformed-lowercase-version-empty-events.vcs"));
    ASSERT_EQ(table().Open(KAVO_STORE_CALENDAR), KAVO_OK);
    std::vector<std::string> ids = Enumerate(3);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 3u);
    for (const std::string &id : ids) EXPECT_EQ(id.size(), 36u);
    table().Close(KAVO_STORE_CALENDAR);
    std::string written = env_.CalendarBytes();
    for (const std::string &id : ids) EXPECT_NE(written.find("UID:" + id + "\r\n"), std::string::npos);
    ASSERT_EQ(table().Open(KAVO_STORE_CALENDAR), KAVO_OK);
    EXPECT_EQ(Enumerate(3), ids) << "the identifiers made are kept";
}

// A file of blank lines fails to open, and the close that follows must succeed without writing a
// new calendar over it. The other stores are refused by each call on its own, with no open before
// it.
TEST_F(StoreBlackBoxTest, RejectedFileAndOtherStores) {
    env_.PutCalendar("\r\n\r\n");
    EXPECT_EQ(table().Open(KAVO_STORE_CALENDAR), KAVO_ERR_STORE_OPEN_FAILED);
    EXPECT_EQ(table().Close(KAVO_STORE_CALENDAR), KAVO_OK);
    EXPECT_EQ(env_.CalendarBytes(), "\r\n\r\n");
    uint32_t count = 0;
    char id[KAVO_OBJECT_ID_SIZE];
    EXPECT_EQ(table().GetObjectCount(KAVO_STORE_PHONEBOOK, 3, &count), KAVO_ERR_STORE_NOT_SUPPORTED);
    EXPECT_EQ(table().GetFirstObjectId(KAVO_STORE_NOTES, 3, id), KAVO_ERR_STORE_NOT_SUPPORTED);
    EXPECT_EQ(table().GetNextObjectId(KAVO_STORE_MSG_OUT, 3, id), KAVO_ERR_STORE_NOT_SUPPORTED);
}

}  // namespace
