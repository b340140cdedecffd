// Trace lines of the loaded plug-in, caught by a real UDP listener. The
// level is read when the plug-in loads, so every registry setting gets a
// fresh child process.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/child_process.h"
#include "tests/support/plugin_loader.h"
#include "tests/support/registry_file.h"
#include "tests/support/socket_count.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_listener.h"

using namespace kavo::test;

namespace {

// Loads the plug-in and calls the three slots that trace and need no store.
int LoadAndCall(const std::string &registry) {
    return RunInChild([&] {
        // The registry text must exist before the loader is built, since level and station are
        // read at load. Loading itself causes the first entry line, and the two calls below cause
        // the others.
        RegistryFile file(registry);
        PluginLoader plugin(KAVO_PLUGIN_PATH);
        if (!plugin.ok()) return 1;
        plugin.table().IsSupported(1);
        plugin.table().IsPresent();
        return 0;
    });
}

// Keeps just the text of each datagram, in the order ReceiveAll gives them, and drops the header
// fields.
std::vector<std::string> Texts(UdpListener &listener) {
    std::vector<std::string> texts;
    for (const auto &bytes : listener.ReceiveAll()) texts.push_back(ParseTraceDatagram(bytes).text);
    return texts;
}

const std::vector<std::string> kEntryLines = {"ZIZAROZIVE:  KAVO_LoadInterface", "ZIZAROZIVE:  winCal_IsSupported",
                                              "ZIZAROZIVE:  winCal_IsPresent"};

TEST(PluginTrace, DefaultLevelSendsEntryLinesWithTheirHeader) {
    UdpListener listener;
    ASSERT_TRUE(listener.ok());
    // Only the station is set here, so the plug-in falls back to its default level.
    ASSERT_EQ(0, LoadAndCall(TraceStationLines(listener.station())));
    auto datagrams = listener.ReceiveAll();
    std::vector<std::string> texts;
    for (const auto &bytes : datagrams) {
        TraceDatagram d = ParseTraceDatagram(bytes);
        EXPECT_EQ(d.line_type, 0);
        EXPECT_EQ(d.length, d.text.size());
        // The header takes 8 bytes and the length field counts the text alone: "ZIZAROZIVE:
        // winCal_IsPresent" has 29 characters, so its datagram is 37 bytes long with a length of
        // 29.
        EXPECT_EQ(d.size, 8 + d.text.size());
        EXPECT_EQ(d.zero, 0);
        EXPECT_EQ(d.reserved, 0);
        texts.push_back(d.text);
    }
    EXPECT_EQ(texts, kEntryLines);
}

TEST(PluginTrace, LevelDecidesWhichEntryLinesArrive) {
    // clang-format off
    const struct { const char *what; std::string level; bool entries; } cases[] = {
        {"no OPP value", "", true},
        {"OPP 9", TraceLevelLines(9), true},
        {"OPP 4", TraceLevelLines(4), true},
        {"OPP 3", TraceLevelLines(3), false},
        {"OPP 0", TraceLevelLines(0), false},
        {"OPP 0x100 keeps its low byte 0", TraceLevelLines(0x100), false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new listener for each row keeps lines of an earlier row out of the comparison.
        UdpListener listener;
        ASSERT_TRUE(listener.ok());
        ASSERT_EQ(0, LoadAndCall(c.level + TraceStationLines(listener.station())));
        EXPECT_EQ(Texts(listener), c.entries ? kEntryLines : std::vector<std::string>{});
    }
}

// Opens the store and then change tracking in a folder that does not exist,
// which makes the plug-in trace errors as well as entry lines.
int OpenWithMissingTrackingFolder(const std::string &registry) {
    return RunInChild([&] {
        TempDir data;
        setenv("LOCALAPPDATA", data.path().c_str(), 1);
        RegistryFile file(registry);
        PluginLoader plugin(KAVO_PLUGIN_PATH);
        if (!plugin.ok()) return 1;
        if (plugin.table().Open(KAVO_STORE_CALENDAR) != KAVO_OK) return 2;
        if (plugin.table().CL_Open(KAVO_STORE_CALENDAR, 3, u"/nonexistent-kavo-folder/") == KAVO_OK) return 3;
        plugin.table().Close(KAVO_STORE_CALENDAR);
        return 0;
    });
}

TEST(PluginTrace, LevelDecidesErrorAndEntryLines) {
    // clang-format off
    const struct { const char *what; std::string level; bool errors, entries; } cases[] = {
        {"no OPP value", "", true, true},
        {"OPP 3", TraceLevelLines(3), true, false},
        {"OPP 0", TraceLevelLines(0), false, false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UdpListener listener;
        ASSERT_TRUE(listener.ok());
        ASSERT_EQ(0, OpenWithMissingTrackingFolder(c.level + TraceStationLines(listener.station())));
        auto texts = Texts(listener);
        auto count = [&](const char *prefix) {
            return std::count_if(texts.begin(), texts.end(),
                                 [&](const std::string &t) { return t.starts_with(prefix); });
        };
        // Only the presence of each kind is compared, so the number of lines the calls cause may
        // change without breaking the test.
        EXPECT_EQ(count("KAVO:  ") > 0, c.errors);
        EXPECT_EQ(count("ZIZAROZIVE:  ") > 0, c.entries);
        // The two prefixes together must account for all lines, so a line of some other form fails
        // here even when both kinds are present. The cast matches the signed result of count_if.
        EXPECT_EQ(count("KAVO:  ") + count("ZIZAROZIVE:  "), static_cast<long>(texts.size()));
    }
}

TEST(PluginTrace, NoStationMeansNoSocketAndNoFailure) {
    UdpListener listener;  // catches the lines of the case with a station
    ASSERT_TRUE(listener.ok());
    // clang-format off
    const struct { const char *what; std::string registry; int sockets_added; } cases[] = {
        {"no LogIPAddr", "", 0},
        {"LogIPAddr 0", TraceStationLines(0), 0},
        {"LogIPAddr set", TraceStationLines(listener.station()), 1},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int added = RunInChild([&] {
            RegistryFile file(c.registry);
            // Counted in the child before loading, so that sockets it already holds, such as an
            // inherited listener, cancel out in the difference.
            int before = OpenSocketCount();
            PluginLoader plugin(KAVO_PLUGIN_PATH);
            // 100 cannot be mistaken for one of the expected differences, 0 and 1.
            if (!plugin.ok()) return 100;
            // Several calls show that the socket is reused: three calls may add one socket, not
            // three.
            for (int i = 0; i < 3; ++i) plugin.table().IsSupported(static_cast<uint32_t>(i));
            // The count is taken before the locals are destroyed, so the plug-in is still loaded
            // at this point.
            return OpenSocketCount() - before;
        });
        EXPECT_EQ(added, c.sockets_added);
    }
}

}  // namespace
