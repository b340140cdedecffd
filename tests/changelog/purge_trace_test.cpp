// The purge's trace line, sent by the loaded plug-in to a real listener.
// The trace settings are read at load, so the plug-in runs in a child.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/host_session.h"
#include "tests/support/child_process.h"
#include "tests/support/registry_file.h"
#include "tests/support/udp_listener.h"

namespace {

using namespace kavo::test;

std::string Lines(int first, int last) {
    std::string bytes;
    for (int n = first; n <= last; ++n)
        bytes += "M:" + std::to_string(n) + ":20111201T080000Z:id" + std::to_string(n) + "\r\n";
    return bytes;
}

std::vector<std::string> PurgeLines(UdpListener &listener) {
    std::vector<std::string> found;
    for (const auto &bytes : listener.ReceiveAll()) {
        std::string text = ParseTraceDatagram(bytes).text;
        if (text.find("KAVO_CLPurge") != std::string::npos) found.push_back(text);
    }
    return found;
}

// Runs one synchronisation over a log of `lines` lines; the child's status
// is 0 when the log holds `kept` lines afterwards.
int SyncOverLog(uint32_t station, int lines, int kept, std::string *log_path) {
    TempDir tracking;
    *log_path = tracking.File("wincal_cal_change.log");
    return RunInChild([&] {
        RegistryFile registry(TraceStationLines(station));
        HostSession host;
        if (!host.loaded()) return 1;
        host.WriteCalendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n");
        WriteFile(*log_path, Lines(1, lines));
        std::u16string dir(tracking.path().begin(), tracking.path().end());
        if (host.t().Open(1) != KAVO_OK || host.t().CL_Open(1, 3, dir.c_str()) != KAVO_OK) return 2;
        if (host.t().CL_Close(1) != KAVO_OK) return 3;
        return ReadFile(*log_path) == Lines(lines - kept + 1, lines) ? 0 : 4;
    });
}

TEST(PurgeTrace, ReportsLinesCutAndLeaves250Alone) {
    UdpListener listener;
    ASSERT_TRUE(listener.ok());
    std::string path;
    ASSERT_EQ(SyncOverLog(listener.station(), 251, 250, &path), 0);
    EXPECT_EQ(PurgeLines(listener),
              std::vector<std::string>{"KAVO:  KAVO_CLPurge - Purged 1 entries from '" + path + "'"});

    ASSERT_EQ(SyncOverLog(listener.station(), 250, 250, &path), 0);
    EXPECT_TRUE(PurgeLines(listener).empty());
}

}  // namespace
