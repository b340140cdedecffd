// Many processes of ours writing one calendar at once, each through the
// plug-in loaded in a forked child as a host loads it: every add, modify
// and delete whose close reports success is in the file afterwards, with
// and without change tracking in one shared folder. A process that cannot
// get the calendar's lock, or the tracking folder's, in time fails and
// says why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "tests/support/host_records.h"
#include "tests/support/store_test_env.h"
#include "tests/support/plugin_loader.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::OwnedHostRecord;

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;
constexpr int kWriters = 20;
constexpr int kRounds = 3;

std::string Event(const std::string &uid, const std::string &summary) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + summary +
           "\r\nDTSTART:20261224T090000\r\nDTEND:20261224T100000\r\nEND:VEVENT\r\n";
}

// What one writer does: open (with change tracking in a folder when one
// is given), add an event, give its own old event a new summary, delete
// its own doomed event, close. 0 when every step succeeded, else the step
// that failed.
int Write(const tKAVO_StoreInterface &t, const std::string &name, const std::u16string &tracking) {
    if (t.Open(kCal) != KAVO_OK) return 1;
    tKAVO_Anchor anchor{};
    tKAVO_Anchor *with = tracking.empty() ? nullptr : &anchor;
    if (with && t.CL_Open(kCal, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, tracking.c_str()) != KAVO_OK) return 5;
    if (with && t.CL_GetCurrentAnchor(kCal, with) != KAVO_OK) return 6;
    OwnedHostRecord added;
    kavo::test::FillHostEvent(added, "Added by " + name);
    char id[KAVO_OBJECT_ID_SIZE] = "";
    if (t.AddObject(kCal, added.get(), id, with) != KAVO_OK) return 2;
    OwnedHostRecord changed;
    kavo::test::FillHostEvent(changed, "Changed by " + name);
    if (t.ModifyObject(kCal, ("old-" + name).c_str(), changed.get(), with) != KAVO_OK) return 3;
    if (t.DeleteObject(kCal, ("doomed-" + name).c_str(), with) != KAVO_OK) return 7;
    if (with && t.CL_Close(kCal) != KAVO_OK) return 8;
    return t.Close(kCal) == KAVO_OK ? 0 : 4;
}

// Starts the writers together (each waits until the starting pipe closes)
// and gives back their exit statuses, in writer order.
std::vector<int> RunTogether(const std::vector<std::string> &names, const std::u16string &tracking = u"") {
    int start[2];
    EXPECT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (const std::string &name : names) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(start[1]);
            kavo::test::PluginLoader plugin(KAVO_PLUGIN_PATH);
            char byte;
            while (read(start[0], &byte, 1) > 0) {
            }
            _exit(plugin.ok() ? Write(plugin.table(), name, tracking) : 9);
        }
        children.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    std::vector<int> statuses;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return statuses;
}

// The last round tracks changes, all writers in one tracking folder.
TEST(ConcurrentWriters, EveryChangeThatSucceedsIsInTheFile) {
    CalendarEnv env;
    kavo::test::TempDir tracking;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::string> names;
        std::string items;
        for (int n = 0; n < kWriters; ++n) {
            names.push_back(std::to_string(round) + "-" + std::to_string(n));
            items += Event("old-" + names.back(), "Old " + names.back()) +
                     Event("doomed-" + names.back(), "Doomed " + names.back());
        }
        env.PutCalendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Writers//EN\r\n" + items +
                        "END:VCALENDAR\r\n");

        const bool tracked = round == kRounds - 1;
        const std::vector<int> statuses = RunTogether(names, tracked ? kavo::test::Utf16(tracking.path()) : u"");
        const std::string text = env.CalendarBytes();
        int succeeded = 0;
        for (int n = 0; n < kWriters; ++n) {
            if (statuses[n] != 0) continue;
            ++succeeded;
            EXPECT_NE(text.find("SUMMARY:Added by " + names[n] + "\r\n"), std::string::npos) << names[n];
            EXPECT_NE(text.find("SUMMARY:Changed by " + names[n] + "\r\n"), std::string::npos) << names[n];
            EXPECT_EQ(text.find("SUMMARY:Old " + names[n] + "\r\n"), std::string::npos) << names[n];
            EXPECT_EQ(text.find("UID:doomed-" + names[n] + "\r\n"), std::string::npos) << names[n];
        }
        // A bounded wait is long enough for a round of small commits.
        EXPECT_EQ(succeeded, kWriters) << ::testing::PrintToString(statuses);
    }
}

TEST(ConcurrentWriters, ALockHeldTooLongFailsTheCloseWithTheReason) {
    CalendarEnv env;
    const std::string original = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Writers//EN\r\n" +
                                 Event("old-held", "Old held") + Event("doomed-held", "Doomed held") +
                                 "END:VCALENDAR\r\n";
    env.PutCalendar(original);
    const std::string lock_path = kavo::platform::FileLock::LockPathFor(env.calendar());
    const int held = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    const std::string messages = env.folder() + "/../stderr.txt";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(held);  // the child's copy would share the parent's lock
        const int err = open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        kavo::test::PluginLoader plugin(KAVO_PLUGIN_PATH);
        _exit(plugin.ok() ? Write(plugin.table(), "held", u"") : 9);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(held);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4) << "the close fails";
    EXPECT_EQ(env.CalendarBytes(), original);
    const std::string said = kavo::test::ReadFile(messages);
    EXPECT_NE(said.find("not saved: cannot take the lock: another process saving it held the lock " + lock_path),
              std::string::npos)
        << said;
}

TEST(ConcurrentWriters, ATrackingFolderLockHeldTooLongFailsTheChangeTrackingOpen) {
    CalendarEnv env;
    env.PutCalendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Writers//EN\r\nEND:VCALENDAR\r\n");
    kavo::test::TempDir tracking;
    const std::string lock_path = kavo::platform::FileLock::LockPathFor(tracking.File("wincal_cal_change.log"));
    const int held = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(held);
        kavo::test::PluginLoader plugin(KAVO_PLUGIN_PATH);
        if (!plugin.ok() || plugin.table().Open(kCal) != KAVO_OK) _exit(9);
        const uint32_t opened = plugin.table().CL_Open(kCal, KAVO_KINDS_EVENTS,
                                                       kavo::test::Utf16(tracking.path()).c_str());
        plugin.table().Close(kCal);
        _exit(opened == KAVO_ERR_FAILED ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(held);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
