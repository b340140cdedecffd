// libical's own warnings while the plug-in reads a damaged calendar reach
// the trace at the error level, and not the host's standard error stream.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/store_test_env.h"
#include "tests/support/child_process.h"
#include "tests/support/plugin_loader.h"
#include "tests/support/registry_file.h"
#include "tests/support/udp_listener.h"

namespace {

using namespace kavo::test;

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;

TEST(LibraryMessages, GoToTheTraceAndNotToTheHostsErrorStream) {
    UdpListener listener;
    ASSERT_TRUE(listener.ok());
    CalendarEnv env;
    // An END with no BEGIN before it.
    env.PutCalendar(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:a\r\nSUMMARY:A\r\n"
        "DTSTART:20261224T090000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    TempDir out;
    const std::string said = out.File("stderr.txt");
    // The child inherits the listener's bound socket and the calendar set up above, while its
    // redirected error stream leaves the test runner's own untouched.
    const int status = RunInChild([&] {
        RegistryFile registry(TraceStationLines(listener.station()));
        const int err = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Redirecting descriptor 2 before the plug-in loads catches whatever is written to it from
        // loading onwards, by stdio or directly.
        dup2(err, 2);
        PluginLoader plugin(KAVO_PLUGIN_PATH);
        if (!plugin.ok()) return 1;
        uint32_t count = 0;
        plugin.table().Open(kCal);
        plugin.table().GetObjectCount(kCal, KAVO_KINDS_EVENTS, &count);
        plugin.table().Close(kCal);
        return 0;
    });
    ASSERT_EQ(status, 0);
    std::vector<std::string> texts;
    // The child has ended by now, so what it sent is already waiting at the listener.
    for (const auto &bytes : listener.ReceiveAll()) texts.push_back(ParseTraceDatagram(bytes).text);
    const std::string stderr_text = ReadFile(said);
    EXPECT_EQ(stderr_text.find("Encountered END before BEGIN"), std::string::npos) << stderr_text;
    // The text between prefix and ending is left open except for a C source name followed by a
    // colon: "KAVO:  libical: a.c:5: Encountered END before BEGIN" would match.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string &t) {
        return t.starts_with("KAVO:  libical: ") && t.find(".c:") != std::string::npos &&
               t.ends_with(": Encountered END before BEGIN");
    })) << ::testing::PrintToString(texts);
}

}  // namespace
