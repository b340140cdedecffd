// Another program writes the calendar file while the host holds the store
// open: the commit keeps what it wrote and what the host changed, keeps the
// other side's version of an item both changed in a backup file, and the
// next synchronisation reports the other program's changes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/host_session.h"

namespace {

using kavo::test::Count;
using kavo::test::HostRecord;
using kavo::test::HostSession;
using kavo::test::ItemText;

std::string Event(const std::string &uid, const std::string &summary) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + summary +
           "\r\nDTSTART:20261224T090000\r\nDTEND:20261224T100000\r\nEND:VEVENT\r\n";
}
std::string Calendar(const std::string &items) {
    return "BEGIN:VCALENDAR\r\nPRODID:-//Other//Editor//EN\r\nVERSION:2.0\r\n" + items + "END:VCALENDAR\r\n";
}

std::string Folder(const HostSession &host) {
    return std::filesystem::path(host.calendar_path()).parent_path().string();
}

// The files beside the calendar that keep another program's versions.
std::vector<std::string> Backups(const HostSession &host) {
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(Folder(host)))
        if (entry.path().filename().string().find("other program's versions") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

std::string AddEvent(const HostSession &host, const std::string &summary, tKAVO_Anchor *anchor = nullptr) {
    HostRecord record(KAVO_ITEM_EVENT, summary);
    char id[KAVO_OBJECT_ID_SIZE] = "";
    EXPECT_EQ(host.t().AddObject(1, record.get(), id, anchor), KAVO_OK);
    return id;
}

void ModifyEvent(const HostSession &host, const std::string &uid, const std::string &summary) {
    HostRecord record(KAVO_ITEM_EVENT, summary);
    EXPECT_EQ(host.t().ModifyObject(1, uid.c_str(), record.get(), nullptr), KAVO_OK);
}

// "kind:id" of each change the host reads after the anchor's number.
std::set<std::string> ChangesAfter(const HostSession &host, uint32_t number) {
    std::set<std::string> changes;
    for (const std::string &entry : host.ReadAfter(number)) {
        if (entry.rfind("end ", 0) == 0) continue;
        size_t first = entry.find(':'), second = entry.find(':', first + 1);
        changes.insert(entry.substr(0, first) + ":" + entry.substr(second + 1));
    }
    return changes;
}

TEST(ConcurrentEdit, BothSidesAddsEditsAndDeletesSurviveTheCommit) {
    HostSession host;
    ASSERT_TRUE(host.loaded());
    host.WriteCalendar(
        Calendar(Event("a", "A") + Event("b", "B") + Event("c", "C") + Event("d", "D") + Event("e", "E")));
    ASSERT_EQ(host.t().Open(1), KAVO_OK);
    const std::string added = AddEvent(host, "host's new event");
    ModifyEvent(host, "b", "host's B");
    ASSERT_EQ(host.t().DeleteObject(1, "c", nullptr), KAVO_OK);

    // Meanwhile the other program edits d, deletes e and adds n.
    const std::string other = Calendar(Event("a", "A") + Event("b", "B") + Event("c", "C") + Event("d", "other's D") +
                                       Event("n", "other's new event"));
    host.WriteCalendar(other);
    ASSERT_EQ(host.t().Close(1), KAVO_OK);

    const std::string file = host.ReadCalendar();
    for (const char *uid : {"a", "d", "n"}) EXPECT_EQ(ItemText(file, uid), ItemText(other, uid)) << "as it wrote it";
    EXPECT_NE(ItemText(file, "a").find("SUMMARY:A\r\n"), std::string::npos);
    EXPECT_NE(ItemText(file, "b").find("SUMMARY:host's B\r\n"), std::string::npos);
    EXPECT_EQ(ItemText(file, "c"), "");
    EXPECT_NE(ItemText(file, "d").find("SUMMARY:other's D\r\n"), std::string::npos);
    EXPECT_EQ(ItemText(file, "e"), "");
    EXPECT_NE(ItemText(file, "n").find("SUMMARY:other's new event\r\n"), std::string::npos);
    EXPECT_EQ(Count(file, "UID:" + added + "\r\n"), 1u);
    EXPECT_EQ(Count(file, "BEGIN:VEVENT"), 5u);
    EXPECT_TRUE(Backups(host).empty()) << "no item was changed on both sides";

    ASSERT_EQ(host.t().Open(1), KAVO_OK);
    std::vector<std::string> ids = host.ListIds();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), (std::set<std::string>{"a", "b", "d", "n", added}));
}

TEST(ConcurrentEdit, AnItemChangedOnBothSidesKeepsTheHostsChangeAndBacksUpTheOther) {
    HostSession host;
    ASSERT_TRUE(host.loaded());
    host.WriteCalendar(Calendar(Event("a", "A") + Event("b", "B") + Event("c", "C")));
    ASSERT_EQ(host.t().Open(1), KAVO_OK);
    ModifyEvent(host, "b", "host's B");
    ASSERT_EQ(host.t().DeleteObject(1, "c", nullptr), KAVO_OK);
    host.WriteCalendar(Calendar(Event("a", "A") + Event("b", "other's B") + Event("c", "other's C")));
    ASSERT_EQ(host.t().Close(1), KAVO_OK);

    const std::string file = host.ReadCalendar();
    EXPECT_NE(ItemText(file, "b").find("SUMMARY:host's B\r\n"), std::string::npos);
    EXPECT_EQ(ItemText(file, "c"), "") << "the host's delete wins";
    EXPECT_EQ(Count(file, "other's"), 0u);
    EXPECT_NE(ItemText(file, "a"), "");

    std::vector<std::string> backups = Backups(host);
    ASSERT_EQ(backups.size(), 1u);
    const std::string backup = kavo::test::ReadFile(backups[0]);
    EXPECT_EQ(backup.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
    EXPECT_NE(ItemText(backup, "b").find("SUMMARY:other's B\r\n"), std::string::npos);
    EXPECT_NE(ItemText(backup, "c").find("SUMMARY:other's C\r\n"), std::string::npos);
    EXPECT_EQ(ItemText(backup, "a"), "") << "only the versions that lost are kept";
    const std::string name = std::filesystem::path(backups[0]).filename().string();
    EXPECT_EQ(name.rfind(std::filesystem::path(host.calendar_path()).stem().string() + " (other program's versions, 2",
                         0),
              0u)
        << name;
}

TEST(ConcurrentEdit, TheNextSynchronisationReportsTheOtherProgramsChanges) {
    HostSession host;
    ASSERT_TRUE(host.loaded());
    // "x" has no UID: the synchronisation gives it one, which must reach the
    // file through the merge as well.
    const std::string x_event = "BEGIN:VEVENT\r\nSUMMARY:X\r\nDTSTART:20261225T090000\r\nEND:VEVENT\r\n";
    host.WriteCalendar(Calendar(Event("a", "A") + Event("d", "D") + Event("e", "E") + x_event));
    ASSERT_EQ(host.t().Open(1), KAVO_OK);
    ASSERT_EQ(host.t().CL_Open(1, 3, host.tracking16().c_str()), KAVO_OK);
    std::vector<std::string> first = host.ListIds();
    ASSERT_EQ(first.size(), 4u);
    const std::string x = first[3];
    tKAVO_Anchor anchor{};
    ASSERT_EQ(host.t().CL_GetCurrentAnchor(1, &anchor), KAVO_OK);
    const std::string added = AddEvent(host, "host's new event", &anchor);
    // While the synchronisation runs the other program edits d, deletes e
    // and adds n.
    host.WriteCalendar(Calendar(Event("a", "A") + Event("d", "other's D") + Event("n", "N") + x_event));
    ASSERT_EQ(host.t().CL_Close(1), KAVO_OK);

    const std::string file = host.ReadCalendar();
    EXPECT_NE(ItemText(file, x).find("SUMMARY:X\r\n"), std::string::npos) << file;
    EXPECT_EQ(Count(file, "UID:"), 5u) << file;
    EXPECT_EQ(Count(file, "X-BT-COMP-HASH:"), 4u) << "every item but the new one from the other program";

    // What the host was told about stands in the object log: e too.
    std::vector<std::string> object_log = host.TrackingLines("wincal_cal_object.log");
    ASSERT_FALSE(object_log.empty());
    object_log.erase(object_log.begin());
    EXPECT_EQ(std::set<std::string>(object_log.begin(), object_log.end()),
              (std::set<std::string>{"a", "d", "e", x, added}));

    ASSERT_EQ(host.t().CL_Open(1, 3, host.tracking16().c_str()), KAVO_OK);
    // x is reported once more, as it is without a merge: its hash was
    // stored before it was given its UID.
    EXPECT_EQ(ChangesAfter(host, anchor.number), (std::set<std::string>{"M:d", "M:n", "H:e", "M:" + x}));
    tKAVO_Anchor settled{};
    ASSERT_EQ(host.t().CL_GetCurrentAnchor(1, &settled), KAVO_OK);
    ASSERT_EQ(host.t().CL_Close(1), KAVO_OK);
    ASSERT_EQ(host.t().CL_Open(1, 3, host.tracking16().c_str()), KAVO_OK);
    EXPECT_TRUE(ChangesAfter(host, settled.number).empty()) << "reported once";
}

TEST(ConcurrentEdit, AFileOnlyTouchedOrRemovedIsWrittenAsUsual) {
    HostSession host;
    ASSERT_TRUE(host.loaded());
    const std::string original = Calendar(Event("a", "A"));
    for (bool remove : {false, true}) {
        host.WriteCalendar(original);
        ASSERT_EQ(host.t().Open(1), KAVO_OK);
        const std::string added = AddEvent(host, "host's new event");
        if (remove) {
            ASSERT_EQ(::unlink(host.calendar_path().c_str()), 0);
        } else {
            // New times, same bytes.
            ASSERT_EQ(::utimensat(AT_FDCWD, host.calendar_path().c_str(), nullptr, 0), 0);
        }
        ASSERT_EQ(host.t().Close(1), KAVO_OK);
        const std::string file = host.ReadCalendar();
        EXPECT_NE(ItemText(file, "a"), "") << remove;
        EXPECT_NE(ItemText(file, added), "") << remove;
        EXPECT_TRUE(Backups(host).empty());
    }
}

TEST(ConcurrentEdit, AFileLeftUnreadableByTheOtherProgramIsNotWrittenOver) {
    HostSession host;
    ASSERT_TRUE(host.loaded());
    host.WriteCalendar(Calendar(Event("a", "A")));
    ASSERT_EQ(host.t().Open(1), KAVO_OK);
    AddEvent(host, "host's new event");
    host.WriteCalendar("\r\n\r\n");  // no calendar the parser reads
    EXPECT_EQ(host.t().Close(1), KAVO_ERR_FAILED);
    EXPECT_EQ(host.ReadCalendar(), "\r\n\r\n");
    EXPECT_TRUE(Backups(host).empty());
}

// ---- Two processes ----------------------------------------------------------

bool Wait(int fd) {
    char byte;
    struct pollfd ready = {fd, POLLIN, 0};
    return ::poll(&ready, 1, 30000) == 1 && ::read(fd, &byte, 1) == 1;
}
bool Pass(int fd) { return ::write(fd, "t", 1) == 1; }

// One process of the plug-in: opens the store, then in each of its turns
// adds one event and commits it with a synchronisation, holding the store
// open from the first turn to the last. The turn comes as a byte on wait_fd
// and is handed back on pass_fd; the second process tells the first that
// it has opened the store, so both hold it open before the first commit.
int TakeTurns(const tKAVO_StoreInterface &t, const std::string &tracking, const std::string &name, int turns,
              int wait_fd, int pass_fd, bool second) {
    const std::u16string dir(tracking.begin(), tracking.end());
    if (t.Open(1) != KAVO_OK) return 2;
    if (second && !Pass(pass_fd)) return 3;
    for (int turn = 0; turn < turns; ++turn) {
        if (!Wait(wait_fd)) return 4;
        if (t.CL_Open(1, 3, dir.c_str()) != KAVO_OK) return 5;
        HostRecord record(KAVO_ITEM_EVENT, name + " " + std::to_string(turn));
        char id[KAVO_OBJECT_ID_SIZE];
        if (t.AddObject(1, record.get(), id, nullptr) != KAVO_OK) return 6;
        if (t.CL_Close(1) != KAVO_OK) return 7;
        if (!Pass(pass_fd)) return 8;
    }
    return t.Close(1) == KAVO_OK ? 0 : 9;
}

TEST(ConcurrentEdit, TwoProcessesAddingInTurnsKeepEveryItem) {
    HostSession host;  // the children inherit its calendar folder and its loaded plug-in
    ASSERT_TRUE(host.loaded());
    host.WriteCalendar(Calendar(Event("a", "A")));
    int first_to_second[2], second_to_first[2];
    ASSERT_EQ(::pipe(first_to_second), 0);
    ASSERT_EQ(::pipe(second_to_first), 0);
    constexpr int kTurns = 4;
    kavo::test::TempDir tracking_first, tracking_second;

    std::fflush(nullptr);
    pid_t first = ::fork();
    if (first == 0)
        ::_exit(
            TakeTurns(host.t(), tracking_first.path(), "first", kTurns, second_to_first[0], first_to_second[1], false));
    pid_t second = ::fork();
    if (second == 0)
        ::_exit(TakeTurns(host.t(), tracking_second.path(), "second", kTurns, first_to_second[0], second_to_first[1],
                          true));
    for (int fd : {first_to_second[0], first_to_second[1], second_to_first[0], second_to_first[1]}) ::close(fd);
    int first_status = -1, second_status = -1;
    ASSERT_EQ(::waitpid(first, &first_status, 0), first);
    ASSERT_EQ(::waitpid(second, &second_status, 0), second);
    EXPECT_TRUE(WIFEXITED(first_status) && WEXITSTATUS(first_status) == 0) << first_status;
    EXPECT_TRUE(WIFEXITED(second_status) && WEXITSTATUS(second_status) == 0) << second_status;

    const std::string file = host.ReadCalendar();
    EXPECT_EQ(Count(file, "BEGIN:VEVENT"), 1u + 2 * kTurns) << file;
    for (int turn = 0; turn < kTurns; ++turn)
        for (const char *name : {"first", "second"})
            EXPECT_EQ(Count(file, std::string("SUMMARY:") + name + " " + std::to_string(turn) + "\r\n"), 1u)
                << name << " " << turn;
    EXPECT_NE(ItemText(file, "a"), "");
}

}  // namespace
