// The merge of a commit that finds the calendar file rewritten by another
// program: the replay of the session's journal on the file's new tree, case
// by case, and the bounded retries when the file changes again while the
// merge is being written (made to happen through the file-operation seam).
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "plugin/commit/calendar_merge.h"
#include "plugin/commit/commit.h"
#include "plugin/slots/open_close.h"
#include "plugin/slots/operations.h"
#include "plugin/store/item_hash.h"
#include "plugin/store/item_uid.h"
#include "plugin/store/store.h"
#include "plugin/text/calendar_read.h"
#include "tests/support/store_test_env.h"
#include "tests/support/file_fault_table.h"

namespace {

using kavo::platform::Fs_ResetOps;
using kavo::test::CalendarEnv;

std::string Event(const std::string &uid, const std::string &summary) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + summary + "\r\nDTSTART:20261224T090000\r\nEND:VEVENT\r\n";
}
std::string Calendar(const std::string &items) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Editor//EN\r\n" + items + "END:VCALENDAR\r\n";
}

icalcomponent *NewEvent(const std::string &uid, const std::string &summary) {
    icalcomponent *event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
    return event;
}

// Changes of the host as the item operations make them, through the store.
void HostAdds(const std::string &uid, const std::string &summary) { wincal_AppendItem(NewEvent(uid, summary)); }
void HostDeletes(const std::string &uid) { wincal_RemoveItem(wincal_FindItemByUid(uid.c_str())); }
void HostModifies(const std::string &uid, const std::string &summary) {
    HostDeletes(uid);
    HostAdds(uid, summary);
}

// UID -> SUMMARY of each event of a tree's calendar.
std::map<std::string, std::string> Summaries(icalcomponent *root) {
    std::map<std::string, std::string> out;
    icalcomponent *calendar = wincal_CalendarOf(root);
    for (icalcompiter it = icalcomponent_begin_component(calendar, ICAL_VEVENT_COMPONENT); icalcompiter_deref(&it);
         icalcompiter_next(&it)) {
        icalcomponent *event = icalcompiter_deref(&it);
        const char *uid = wincal_FirstUidText(event);
        out[uid ? uid : "(none)"] = icalcomponent_get_summary(event);
    }
    return out;
}

// The file as the other program left it, merged into the store.
wincal_MergeResult MergeTheirs(const std::string &bytes) {
    FileLines lines;
    icalcomponent *fresh = wincal_ParseCalendarBytes(bytes, "theirs", &lines);
    EXPECT_NE(fresh, nullptr);
    return wincal_MergeIntoStore(fresh, std::move(lines), kavo::platform::Fs_FromTextMode(bytes));
}

class MergeTest : public ::testing::Test {
protected:
    void TearDown() override {
        Fs_ResetOps();
        winCal_Close(KAVO_STORE_CALENDAR);
    }
    CalendarEnv env_;
};

struct ReplayCase {
    const char *name;
    std::function<void()> host;  // the session's changes
    std::string theirs;          // the file as the other program left it
    std::map<std::string, std::string> merged;
    std::vector<std::string> conflicts;  // UIDs, "-" marking one without a version
};

TEST_F(MergeTest, ReplayKeepsBothSidesAndLetsTheHostWinOnItemsBothChanged) {
    const std::string read = Calendar(Event("a", "A") + Event("b", "B"));
    // clang-format off
    const std::vector<ReplayCase> cases = {
        {"modified twice, the other side edits another item",
         [] { HostModifies("a", "A1"); HostModifies("a", "A2"); },
         Calendar(Event("a", "A") + Event("b", "B'")), {{"a", "A2"}, {"b", "B'"}}, {}},
        {"added and deleted again in the session",
         [] { HostAdds("n", "N"); HostDeletes("n"); },
         Calendar(Event("a", "A") + Event("b", "B") + Event("o", "O")), {{"a", "A"}, {"b", "B"}, {"o", "O"}}, {}},
        {"modified here, edited there",
         [] { HostModifies("a", "mine"); },
         Calendar(Event("a", "theirs") + Event("b", "B")), {{"a", "mine"}, {"b", "B"}}, {"a"}},
        {"modified here, deleted there",
         [] { HostModifies("A", "mine"); },  // the host's identifier in another letter case
         Calendar(Event("b", "B")), {{"A", "mine"}, {"b", "B"}}, {"-A"}},
        {"deleted on both sides", [] { HostDeletes("a"); }, Calendar(Event("b", "B")), {{"b", "B"}}, {}},
        {"deleted here, edited there", [] { HostDeletes("b"); },
         Calendar(Event("a", "A") + Event("b", "theirs")), {{"a", "A"}}, {"b"}},
        {"the file emptied of items", [] { HostAdds("n", "N"); }, Calendar(""), {{"n", "N"}}, {}},
    };
    // clang-format on
    for (const ReplayCase &c : cases) {
        SCOPED_TRACE(c.name);
        env_.PutCalendar(read);
        ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
        c.host();
        const wincal_MergeResult merge = MergeTheirs(c.theirs);
        EXPECT_EQ(Summaries(wincal_Store().root), c.merged);
        std::vector<std::string> uids;
        for (const wincal_MergeConflict &conflict : merge.conflicts) {
            uids.push_back(conflict.deleted_there ? "-" + conflict.uid : conflict.uid);
            if (!conflict.deleted_there) {
                EXPECT_NE(conflict.theirs.find("SUMMARY:theirs\n"), std::string::npos) << conflict.theirs;
            }
        }
        EXPECT_EQ(uids, c.conflicts);
        winCal_Close(KAVO_STORE_CALENDAR);
    }
}

TEST_F(MergeTest, AStoredHashReachesOnlyAnItemThatStillHoldsTheOneReplaced) {
    env_.PutCalendar(Calendar(Event("a", "A") + Event("b", "B") + Event("c", "C")));
    ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
    for (const char *uid : {"a", "b", "c"}) wincal_SetStoredHash(wincal_FindItemByUid(uid), std::string("ours-") + uid);
    // b edited there (its content is what the next detection compares), c
    // stamped there by another copy of the plug-in.
    const wincal_MergeResult merge = MergeTheirs(
        Calendar(Event("a", "A") + Event("b", "B'") +
                 "BEGIN:VEVENT\r\nUID:c\r\nSUMMARY:C\r\nX-BT-COMP-HASH:theirs\r\nEND:VEVENT\r\n"));
    std::map<std::string, std::string> stored;
    for (icalcompiter it = icalcomponent_begin_component(wincal_Calendar(), ICAL_VEVENT_COMPONENT);
         icalcompiter_deref(&it); icalcompiter_next(&it)) {
        std::string hash;
        wincal_GetStoredHash(icalcompiter_deref(&it), &hash);
        stored[wincal_FirstUidText(icalcompiter_deref(&it))] = hash;
    }
    EXPECT_EQ(stored, (std::map<std::string, std::string>{{"a", "ours-a"}, {"b", "ours-b"}, {"c", "theirs"}}));
    EXPECT_TRUE(merge.conflicts.empty());
}

// ---- The file changes again while the merge is written -----------------------

// The fsync of the new file is the last step before the look at the old
// one: the other program writes the calendar again just then, `rewrites`
// times in all.
TEST_F(MergeTest, AFileChangedAgainDuringTheMergeIsMergedAgainThenRefused) {
    struct Case {
        int rewrites;
        int result;
        int attempts;
    };
    for (const Case &c : {Case{1, 0, 2}, Case{kCalendarMergeAttempts, 1, kCalendarMergeAttempts}}) {
        SCOPED_TRACE(c.rewrites);
        env_.PutCalendar(Calendar(Event("a", "A")));
        ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
        HostAdds("h", "host");
        env_.PutCalendar(Calendar(Event("a", "A") + Event("o", "other first")));
        {
            kavo::test::FileFaults faults;
            int rewrites_left = c.rewrites;
            faults.Before(kavo::test::FileOp::kFsync, 0, [&] {
                if (rewrites_left == 0) return;
                --rewrites_left;
                const int round = faults.Calls(kavo::test::FileOp::kFsync);
                kavo::test::WriteFile(env_.calendar(), Calendar(Event("o", "other round " + std::to_string(round))));
            });
            EXPECT_EQ(winCal_CommitCalendar(wincal_Store()), c.result);
            EXPECT_EQ(faults.Calls(kavo::test::FileOp::kFsync), c.attempts) << "one fsync per attempt";
            EXPECT_EQ(faults.Calls(kavo::test::FileOp::kFsyncFolder), c.result == 0 ? 1 : 0)
                << "one of the folder once the file is replaced";
        }
        const std::string file = env_.CalendarBytes();
        const std::string last_other = Calendar(Event("o", "other round " + std::to_string(c.attempts)));
        if (c.result == 0) {
            EXPECT_NE(file.find("UID:h\r\n"), std::string::npos);
            EXPECT_NE(file.find("SUMMARY:other round 1\r\n"), std::string::npos) << file;
        } else {
            EXPECT_EQ(file, last_other) << "refused: the other program's file stays";
            EXPECT_EQ(env_.FolderEntries().size(), 1u) << "no temporary file or backup left";
            EXPECT_TRUE(wincal_Store().changed);
            // Once the file holds still, the next commit merges into it.
            EXPECT_EQ(winCal_CommitCalendar(wincal_Store()), 0);
            const std::string merged = env_.CalendarBytes();
            EXPECT_NE(merged.find("UID:h\r\n"), std::string::npos);
            EXPECT_NE(merged.find("UID:o\r\n"), std::string::npos);
            EXPECT_EQ(merged.find("UID:a\r\n"), std::string::npos) << "the other program deleted a";
        }
        winCal_Close(KAVO_STORE_CALENDAR);
    }
}

}  // namespace
