// Components nested as deep as a file makes them: opening, synchronising
// and committing take no more stack than a shallow calendar, so a host
// thread with a 1 MiB stack survives any depth libical reads.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

#include "tests/support/store_test_env.h"
#include "tests/support/child_process.h"
#include "tests/support/plugin_loader.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::PluginLoader;

// An event holding `depth` components each inside the one before, and the
// same nesting once more at the calendar level.
std::string DeepCalendar(const std::string &name, int depth) {
    std::string nest;
    for (int i = 0; i < depth; ++i) nest += "BEGIN:" + name + "\nX-LEVEL:" + std::to_string(i) + "\n";
    for (int i = 0; i < depth; ++i) nest += "END:" + name + "\n";
    return "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:deep\nSUMMARY:holds a deep part\n" + nest + "END:VEVENT\n" + nest +
           "BEGIN:VEVENT\nUID:after\nEND:VEVENT\nEND:VCALENDAR\n";
}

struct Road {
    const tKAVO_StoreInterface *table;
    std::u16string tracking;
    int result = -1;
};

// Open, a first synchronisation (hashes every item and commits), close,
// and open again: 0 when every step answers as it should.
void *RunRoad(void *arg) {
    Road *road = static_cast<Road *>(arg);
    const tKAVO_StoreInterface &t = *road->table;
    road->result = 1;
    if (t.Open(KAVO_STORE_CALENDAR) != KAVO_OK) return nullptr;
    road->result = 2;
    if (t.CL_Open(KAVO_STORE_CALENDAR, 3, road->tracking.c_str()) != KAVO_OK) return nullptr;
    road->result = 3;
    if (t.CL_Close(KAVO_STORE_CALENDAR) != KAVO_OK || t.Close(KAVO_STORE_CALENDAR) != KAVO_OK) return nullptr;
    road->result = 4;
    uint32_t count = 0;
    if (t.Open(KAVO_STORE_CALENDAR) != KAVO_OK || t.GetObjectCount(KAVO_STORE_CALENDAR, 3, &count) != KAVO_OK ||
        count != 2)
        return nullptr;
    t.Close(KAVO_STORE_CALENDAR);
    road->result = 0;
    return nullptr;
}

TEST(DeepNesting, OpensSyncsAndCommitsOnAOneMebibyteStack) {
    struct Case {
        const char *name;
        int depth;
    };
    for (const Case &c :
         {Case{"X-PART", 6000}, Case{"UNKNOWN", 6000}, Case{"X-PART", 50000}, Case{"VLOCATION", 50000}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.depth));
        CalendarEnv env;
        kavo::test::TempDir tracking;
        const std::string original = DeepCalendar(c.name, c.depth);
        env.PutCalendar(original);
        // In a child: an overflow kills the child, not the test.
        int status = kavo::test::RunInChild([&] {
            PluginLoader plugin(KAVO_PLUGIN_PATH);
            if (!plugin.ok()) return 20;
            Road road{&plugin.table(), std::u16string(tracking.path().begin(), tracking.path().end())};
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setstacksize(&attr, 1 << 20);
            pthread_t thread;
            if (pthread_create(&thread, &attr, RunRoad, &road) != 0) return 21;
            pthread_join(thread, nullptr);
            return road.result;
        });
        EXPECT_EQ(status, 0);
        // The deep parts are written back whole.
        const std::string written = env.CalendarBytes();
        EXPECT_NE(written.find("X-LEVEL:" + std::to_string(c.depth - 1) + "\r\nEND:" + c.name), std::string::npos);
        EXPECT_NE(written.find("X-BT-COMP-HASH:"), std::string::npos) << "the synchronisation committed";
    }
}

}  // namespace
