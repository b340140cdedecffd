// What a commit says on the trace about another program's changes to the
// calendar file: a merge, each conflict with the backup file that keeps the
// other version, and nothing for a file that was only touched. The trace
// settings are read at load, so the plug-in runs in a child.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/host_session.h"
#include "tests/support/child_process.h"
#include "tests/support/registry_file.h"
#include "tests/support/udp_listener.h"

namespace {

using namespace kavo::test;

std::string Event(const std::string &uid, const std::string &summary) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + summary + "\r\nDTSTART:20261224T090000\r\nEND:VEVENT\r\n";
}
std::string Calendar(const std::string &items) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Editor//EN\r\n" + items + "END:VCALENDAR\r\n";
}

// The trace lines about the calendar file having been changed elsewhere.
std::vector<std::string> ChangeLines(UdpListener &listener) {
    std::vector<std::string> found;
    for (const auto &bytes : listener.ReceiveAll()) {
        std::string text = ParseTraceDatagram(bytes).text;
        if (text.find("another program") != std::string::npos) found.push_back(text);
    }
    return found;
}

// Opens the store on a calendar of a and b, modifies b, lets `other` act on
// the file, closes. The child's status is 0 when every call succeeded.
int Session(uint32_t station, const std::function<void(const HostSession &)> &other, std::string *path) {
    TempDir keep;
    const std::string path_file = keep.File("path");
    int status = RunInChild([&] {
        RegistryFile registry(TraceStationLines(station));
        HostSession host;
        if (!host.loaded()) return 1;
        WriteFile(path_file, host.calendar_path());
        host.WriteCalendar(Calendar(Event("a", "A") + Event("b", "B")));
        if (host.t().Open(1) != KAVO_OK) return 2;
        HostRecord record(KAVO_ITEM_EVENT, "host's B");
        if (host.t().ModifyObject(1, "b", record.get(), nullptr) != KAVO_OK) return 3;
        other(host);
        return host.t().Close(1) == KAVO_OK ? 0 : 4;
    });
    *path = ReadFile(path_file);
    return status;
}

TEST(ConcurrentEditTrace, AMergeAndEachConflictAreReportedATouchIsNot) {
    UdpListener listener;
    ASSERT_TRUE(listener.ok());
    std::string path;

    ASSERT_EQ(Session(
                  listener.station(),
                  [](const HostSession &host) { ::utimensat(AT_FDCWD, host.calendar_path().c_str(), nullptr, 0); },
                  &path),
              0);
    EXPECT_TRUE(ChangeLines(listener).empty());

    ASSERT_EQ(Session(
                  listener.station(),
                  [](const HostSession &host) {
                      host.WriteCalendar(Calendar(Event("a", "other's A") + Event("b", "B")));
                  },
                  &path),
              0);
    EXPECT_EQ(ChangeLines(listener),
              std::vector<std::string>{"KAVO:  calendar file " + path +
                                       " was changed by another program; merging this session's changes into it"});

    ASSERT_EQ(Session(
                  listener.station(),
                  [](const HostSession &host) {
                      host.WriteCalendar(Calendar(Event("a", "A") + Event("b", "other's B")));
                  },
                  &path),
              0);
    std::vector<std::string> lines = ChangeLines(listener);
    ASSERT_EQ(lines.size(), 2u);
    const std::string conflict = "KAVO:  calendar file " + path +
                                 ": item b was changed by another program as well; this session's change is kept, "
                                 "the other version is in " +
                                 path.substr(0, path.size() - 4) + " (other program's versions, ";
    EXPECT_EQ(lines[1].rfind(conflict, 0), 0u) << lines[1];
}

}  // namespace
