// A registry file whose character-set values are 10,000 characters long.
// The settings are read in a fresh process (a forked child that loads the
// plug-in itself): records are still filled, in the default character sets.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/host_records.h"
#include "tests/support/store_test_env.h"
#include "tests/support/child_process.h"
#include "tests/support/plugin_loader.h"
#include "tests/support/registry_file.h"

namespace {

TEST(HostileRegistry, CharacterSetValuesOf10000Characters) {
    const std::string bytes = kavo::test::SampleBytes("ics/windows-calendar-weekly-japanese-tzid.ics");
    ASSERT_FALSE(bytes.empty());
    for (const char *value : {"\"DefaultOutputCharset\"", "\"DefaultInputCharset\""}) {
        SCOPED_TRACE(value);
        const int status = kavo::test::RunInChild([&] {
            kavo::test::CalendarEnv env;  // its own, empty registry first
            env.PutCalendar(bytes);
            kavo::test::RegistryFile registry("[HKEY_CURRENT_USER\\Software\\QUENTRA\\BTConfig\\General]\n" +
                                              std::string(value) + "=\"" + std::string(10000, 'c') + "\"\n");
            kavo::test::PluginLoader plugin(KAVO_PLUGIN_PATH);
            if (!plugin.ok()) return 10;
            const tKAVO_StoreInterface &t = plugin.table();
            if (t.Open(KAVO_STORE_CALENDAR) != KAVO_OK) return 11;
            kavo::test::OwnedHostRecord rec;
            int records = 0;
            for (uint32_t rc = t.GetFirstObject(KAVO_STORE_CALENDAR, 3, rec.get()); rc == KAVO_OK;
                 rc = t.GetNextObject(KAVO_STORE_CALENDAR, 3, rec.get())) {
                if (!kavo::test::RecordFault(rec.rec(), rec.rec().item_kind).empty()) return 12;
                if (kavo::test::SlotText(rec.rec(), 9).empty()) return 13;
                rec.Clear();
                ++records;
            }
            if (records == 0) return 14;
            // And a record read back into the calendar.
            if (t.GetFirstObject(KAVO_STORE_CALENDAR, 3, rec.get()) != KAVO_OK) return 15;
            if (t.AddObject(KAVO_STORE_CALENDAR, rec.get(), nullptr, nullptr) != KAVO_OK) return 16;
            t.Close(KAVO_STORE_CALENDAR);
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
