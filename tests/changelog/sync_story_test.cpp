// Change tracking as a host drives it through the loaded plug-in: the
// whole synchronisation story with another program editing the calendar
// file between synchronisations, and the item writes with their anchors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/host_session.h"

namespace {

using kavo::test::Count;
using kavo::test::HostRecord;
using kavo::test::HostSession;
using kavo::test::ItemText;
using Lines = std::vector<std::string>;

// The text has no DTSTAMP, so one found later in such an item was put there by the plug-in.
std::string Event(const std::string &uid, const std::string &summary) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + summary +
           "\r\nDTSTART:20261224T090000\r\nDTEND:20261224T100000\r\nEND:VEVENT\r\n";
}
std::string Task(const std::string &uid, const std::string &summary) {
    return "BEGIN:VTODO\r\nUID:" + uid + "\r\nSUMMARY:" + summary + "\r\nDUE:20261230T170000\r\nEND:VTODO\r\n";
}
std::string Calendar(const std::string &items) {
    return "BEGIN:VCALENDAR\r\nPRODID:-//Test//Story//EN\r\nVERSION:2.0\r\n" + items + "END:VCALENDAR\r\n";
}

// Cuts the VEVENT or VTODO block holding "UID:<uid>" out of the file text.
std::string WithoutItem(std::string text, const std::string &uid) {
    // The item must be in the text. The line end in the search keeps a uid from matching a longer
    // one that starts the same way: "ev-1" does not find "ev-10".
    size_t at = text.find("UID:" + uid + "\r\n");
    // Searching backwards from the UID finds the start of the item's own block, and the shared
    // prefix "BEGIN:V" fits VEVENT and VTODO alike.
    size_t begin = text.rfind("BEGIN:V", at);
    size_t end = text.find("END:V", at);
    // The end moves past the END line's own line break, so the cut leaves no blank line behind.
    end = text.find("\r\n", end) + 2;
    return text.erase(begin, end - begin);
}

// Only the first match is changed. Text without a match comes back as it was, so a wrong pattern
// shows up only in the log entries expected afterwards.
std::string Replace(std::string text, const std::string &from, const std::string &to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// "kind:number:id" of each line of the change log on disk.
Lines LogEntries(const HostSession &host) {
    // Going back to the top of the open log puts pending appends on disk.
    tKAVO_Anchor ignored{};
    // Every caller has the change log open at this point; the call is made for its effect on the
    // file, and the anchor it gives is dropped.
    host.t().CL_GetCurrentAnchor(1, &ignored);
    Lines out;
    for (const std::string &line : host.TrackingLines("wincal_cal_change.log")) {
        // "M:12:20261224T080000Z:ev-1" has its first three colons at 1, 4 and 21, which gives
        // "M:12:ev-1". The time stamp is left out because it differs on each run, and colons after
        // the third stay in the identifier.
        size_t a = line.find(':'), b = line.find(':', a + 1), c = line.find(':', b + 1);
        out.push_back(line.substr(0, b) + ":" + line.substr(c + 1));
    }
    return out;
}

// Checks the shape alone, as in 20111201T080000Z: digits everywhere but at the T and the Z. Month,
// day and hour ranges are not checked.
bool IsUtcStamp(const std::string &text) {
    if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z') return false;
    for (size_t i = 0; i < 15; ++i)
        if (i != 8 && (text[i] < '0' || text[i] > '9')) return false;
    return true;
}

// The steps build on each other: entry numbers run on from 1 to 16 through every close and reopen,
// so a step added or removed shifts all the numbers after it.
TEST(SyncStory, TwoSynchronisationsAroundEditsByAnotherProgram) {
    HostSession host;
    ASSERT_TRUE(host.loaded());
    host.WriteCalendar(Calendar(Event("ev-1", "One") + Event("ev-2", "Two") + Event("ev-3", "Three") +
                                Task("td-1", "Task one") + Task("td-2", "Task two")));
    const auto &t = host.t();
    const std::u16string dir = host.tracking16();

    // First synchronisation: every item is new to change tracking.
    ASSERT_EQ(t.Open(1), KAVO_OK);
    ASSERT_EQ(t.CL_Open(1, 3, dir.c_str()), KAVO_OK);
    EXPECT_EQ(LogEntries(host), (Lines{"M:1:ev-1", "M:2:ev-2", "M:3:ev-3", "M:4:td-1", "M:5:td-2"}));
    // The 5 in "end 5" is no count of entries: the same line comes back below when there is
    // nothing to read.
    EXPECT_EQ(host.ReadAfter(0), (Lines{"M:1:ev-1", "M:2:ev-2", "M:3:ev-3", "M:4:td-1", "M:5:td-2", "end 5"}));
    tKAVO_Anchor anchor{};
    ASSERT_EQ(t.CL_GetCurrentAnchor(1, &anchor), KAVO_OK);
    EXPECT_EQ(anchor.number, 5u);
    EXPECT_TRUE(IsUtcStamp(anchor.timestamp)) << anchor.timestamp;
    ASSERT_EQ(t.CL_Close(1), KAVO_OK);
    EXPECT_EQ(Count(host.ReadCalendar(), "X-BT-COMP-HASH:"), 5u);
    Lines object_log = host.TrackingLines("wincal_cal_object.log");
    // One time stamp line, then one line for each of the five items.
    ASSERT_EQ(object_log.size(), 6u);
    EXPECT_TRUE(IsUtcStamp(object_log[0])) << object_log[0];
    EXPECT_EQ(Lines(object_log.begin() + 1, object_log.end()), (Lines{"ev-1", "ev-2", "ev-3", "td-1", "td-2"}));
    ASSERT_EQ(t.Close(1), KAVO_OK);

    // Nothing changed: no entry.
    ASSERT_EQ(t.Open(1), KAVO_OK);
    ASSERT_EQ(t.CL_Open(1, 3, dir.c_str()), KAVO_OK);
    EXPECT_EQ(host.ReadAfter(5), (Lines{"end 5"}));
    EXPECT_EQ(LogEntries(host).size(), 5u);
    ASSERT_EQ(t.CL_Close(1), KAVO_OK);
    ASSERT_EQ(t.Close(1), KAVO_OK);

    // Another program deletes ev-2, edits ev-3 and adds ev-new.
    std::string text = host.ReadCalendar();
    text = WithoutItem(text, "ev-2");
    text = Replace(text, "SUMMARY:Three", "SUMMARY:Three, moved to the afternoon");
    // Placed last in the calendar, and without the X-BT-COMP-HASH line that the items already
    // synchronised have.
    text = Replace(text, "END:VCALENDAR", Event("ev-new", "Added elsewhere") + "END:VCALENDAR");
    host.WriteCalendar(text);

    ASSERT_EQ(t.Open(1), KAVO_OK);
    ASSERT_EQ(t.CL_Open(1, 3, dir.c_str()), KAVO_OK);
    // ev-new is logged twice, by two separate checks: 7 comes with the edited ev-3 from looking at
    // the items themselves, 9 from comparing identifiers with the object log, which also finds
    // ev-2 gone.
    Lines expected_log = {"M:1:ev-1", "M:2:ev-2",   "M:3:ev-3", "M:4:td-1",  "M:5:td-2",
                          "M:6:ev-3", "M:7:ev-new", "H:8:ev-2", "M:9:ev-new"};
    EXPECT_EQ(LogEntries(host), expected_log);
    // The reader gives only the latest entry for an identifier, so 7 is passed over in favour of
    // 9.
    EXPECT_EQ(host.ReadAfter(5), (Lines{"M:6:ev-3", "H:8:ev-2", "M:9:ev-new", "end 5"}));

    // Opened again without a close: the object-log entries come again.
    ASSERT_EQ(t.CL_Open(1, 3, dir.c_str()), KAVO_OK);
    // The object log still dates from the last close, so the same two differences are found again.
    // The edit of ev-3 was settled by the open before and gives no further entry.
    expected_log.insert(expected_log.end(), {"H:10:ev-2", "M:11:ev-new"});
    EXPECT_EQ(LogEntries(host), expected_log);

    // Host writes with the log open: numbered on from the last entry.
    HostRecord lunch(KAVO_ITEM_EVENT, "Lunch"), call(KAVO_ITEM_EVENT, "Call");
    char first_id[KAVO_OBJECT_ID_SIZE] = {}, second_id[KAVO_OBJECT_ID_SIZE] = {};
    tKAVO_Anchor add_anchor{};
    ASSERT_EQ(t.AddObject(1, lunch.get(), first_id, &add_anchor), KAVO_OK);
    EXPECT_EQ(add_anchor.number, 12u);
    EXPECT_TRUE(IsUtcStamp(add_anchor.timestamp)) << add_anchor.timestamp;
    ASSERT_EQ(t.AddObject(1, call.get(), second_id, &add_anchor), KAVO_OK);
    EXPECT_EQ(add_anchor.number, 13u);
    EXPECT_EQ(std::strlen(first_id), 36u);
    expected_log.insert(expected_log.end(), {"M:12:" + std::string(first_id), "M:13:" + std::string(second_id)});

    char no_anchor_id[KAVO_OBJECT_ID_SIZE] = {};
    // Without an anchor the item is written but gets no log entry: the expected log stays as it
    // was, while the identifier is in the file's list below.
    ASSERT_EQ(t.AddObject(1, lunch.get(), no_anchor_id, nullptr), KAVO_OK);
    EXPECT_EQ(std::strlen(no_anchor_id), 36u);
    EXPECT_EQ(LogEntries(host), expected_log);

    HostRecord task_record(KAVO_ITEM_TASK, "Not an event");
    tKAVO_Anchor untouched{};
    // The kind must match as well as the identifier: ev-1 exists, but not as a task.
    EXPECT_EQ(t.ModifyObject(1, "ev-1", task_record.get(), &untouched), KAVO_ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(t.ModifyObject(1, "no-such", lunch.get(), &untouched), KAVO_ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(t.DeleteObject(1, "no-such", &untouched), KAVO_ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(untouched.number, 0u);

    HostRecord renamed(KAVO_ITEM_EVENT, "One renamed");
    tKAVO_Anchor change_anchor{};
    // Items are found whatever the letter case, and the host's spelling is then kept in the log
    // and in the file. Number 14 follows 13 directly, so the refused calls above used no number.
    ASSERT_EQ(t.ModifyObject(1, "EV-1", renamed.get(), &change_anchor), KAVO_OK);
    EXPECT_EQ(change_anchor.number, 14u);
    ASSERT_EQ(t.DeleteObject(1, "TD-1", &change_anchor), KAVO_OK);
    EXPECT_EQ(change_anchor.number, 15u);
    expected_log.insert(expected_log.end(), {"M:14:EV-1", "H:15:TD-1"});
    EXPECT_EQ(LogEntries(host), expected_log);
    EXPECT_EQ(host.ReadAfter(11), (Lines{"M:12:" + std::string(first_id), "M:13:" + std::string(second_id), "M:14:EV-1",
                                         "H:15:TD-1", "end 5"}));

    ASSERT_EQ(t.CL_Close(1), KAVO_OK);
    ASSERT_EQ(t.Close(1), KAVO_OK);

    // The file holds the items in their new order; the modified one last, stamped anew.
    const Lines expected_ids = {"ev-3", "td-2", "ev-new", first_id, second_id, no_anchor_id, "EV-1"};
    text = host.ReadCalendar();
    EXPECT_NE(ItemText(text, "EV-1").find("DTSTAMP:"), std::string::npos);
    EXPECT_NE(ItemText(text, "EV-1").find("SUMMARY:One renamed"), std::string::npos);
    EXPECT_NE(ItemText(text, first_id).find("DTSTAMP:"), std::string::npos);
    Lines object_lines = host.TrackingLines("wincal_cal_object.log");
    // From ev-1, ev-3, td-1, td-2, ev-new: three adds go to the end, the modified ev-1 moves
    // behind them as EV-1, and td-1 is deleted. The + 1 skips the time stamp line.
    EXPECT_EQ(Lines(object_lines.begin() + 1, object_lines.end()), expected_ids);

    ASSERT_EQ(t.Open(1), KAVO_OK);
    EXPECT_EQ(host.ListIds(), expected_ids);

    // Events alone: every task of the object log counts as deleted.
    ASSERT_EQ(t.CL_Open(1, KAVO_KINDS_EVENTS, dir.c_str()), KAVO_OK);
    // td-2 is the only task left in the object log. The item added without an anchor gives no
    // entry here either, since the last close already listed it.
    EXPECT_EQ(host.ReadAfter(15), (Lines{"H:16:td-2", "end 5"}));
    ASSERT_EQ(t.CL_Close(1), KAVO_OK);
    ASSERT_EQ(t.Close(1), KAVO_OK);
    ASSERT_EQ(t.Open(1), KAVO_OK);
    // The deletion was only reported: td-2 is still in the calendar.
    EXPECT_EQ(host.ListIds(), expected_ids);
}

// With the log closed, each write is carried out and still returns an error. Add and modify clear
// the anchor's number, while delete leaves the anchor alone.
TEST(ItemWrites, LogClosedAnchorRules) {
    HostSession host;
    ASSERT_TRUE(host.loaded());
    host.WriteCalendar(Calendar(Event("ev-1", "One") + Task("td-1", "Task one")));
    const auto &t = host.t();
    ASSERT_EQ(t.Open(1), KAVO_OK);

    HostRecord record(KAVO_ITEM_EVENT, "Written while closed");
    tKAVO_Anchor anchor;
    // Filled with a non-zero byte so that a cleared anchor can be told from one never written to.
    std::memset(&anchor, 0x7a, sizeof anchor);
    char id[KAVO_OBJECT_ID_SIZE] = {};
    EXPECT_EQ(t.AddObject(1, record.get(), id, &anchor), KAVO_ERR_CL_NOT_OPEN);
    EXPECT_EQ(anchor.number, 0u);
    EXPECT_EQ(std::string(anchor.timestamp, sizeof anchor.timestamp), std::string(sizeof anchor.timestamp, '\0'));

    std::memset(&anchor, 0x7a, sizeof anchor);
    EXPECT_EQ(t.ModifyObject(1, "ev-1", record.get(), &anchor), KAVO_ERR_CL_NOT_OPEN);
    EXPECT_EQ(anchor.number, 0u);

    std::memset(&anchor, 0x7a, sizeof anchor);
    tKAVO_Anchor before = anchor;
    EXPECT_EQ(t.DeleteObject(1, "td-1", &anchor), KAVO_ERR_CL_NOT_OPEN);
    EXPECT_EQ(std::memcmp(&anchor, &before, sizeof anchor), 0);

    // The changes stand; a record of no known kind is refused.
    HostRecord odd(7, "Neither");
    EXPECT_EQ(t.AddObject(1, odd.get(), id, nullptr), KAVO_ERR_BAD_OBJECT);
    EXPECT_EQ(t.AddObject(2, record.get(), id, nullptr), KAVO_ERR_STORE_NOT_SUPPORTED);
    EXPECT_EQ(t.ModifyObject(2, "ev-1", record.get(), nullptr), KAVO_ERR_STORE_NOT_SUPPORTED);
    EXPECT_EQ(t.DeleteObject(2, "ev-1", nullptr), KAVO_ERR_STORE_NOT_SUPPORTED);
    // From ev-1, td-1: the add goes last, the modified ev-1 moves behind it, and td-1 is deleted.
    // The refused adds were given the same id buffer and must not have changed it.
    const Lines expected = {id, "ev-1"};
    EXPECT_EQ(host.ListIds(), expected);
    ASSERT_EQ(t.Close(1), KAVO_OK);
    ASSERT_EQ(t.Open(1), KAVO_OK);
    EXPECT_EQ(host.ListIds(), expected);
}

}  // namespace

namespace {

// A real calendar: the first synchronisation stamps every item, and the
// file written at close gives the same items and no change the next time.
TEST(SyncStory, RealCalendarSettlesAfterFirstSynchronisation) {
    for (const char *sample :
         {"ics/apple-ical-1.5-todos-exdate-attach.ics", "ics/outlook-2007-shared-calendar-attendees.ics",
          "ics/windows-calendar-weekly-japanese-tzid.ics"}) {
        SCOPED_TRACE(sample);
        HostSession host;
        ASSERT_TRUE(host.loaded());
        host.WriteCalendar(kavo::test::ReadFile(std::string(KAVO_SAMPLES_DIR) + "/" + sample));
        const auto &t = host.t();
        const std::u16string dir = host.tracking16();

        ASSERT_EQ(t.Open(1), KAVO_OK);
        const Lines ids = host.ListIds();
        // With no items the loop below would check nothing and the sample would pass unnoticed.
        ASSERT_FALSE(ids.empty());
        ASSERT_EQ(t.CL_Open(1, 3, dir.c_str()), KAVO_OK);
        Lines first = LogEntries(host);
        // Stops here on a mismatch, because the loop uses one index for both lists.
        ASSERT_EQ(first.size(), ids.size());
        for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(first[i], "M:" + std::to_string(i + 1) + ":" + ids[i]);
        ASSERT_EQ(t.CL_Close(1), KAVO_OK);
        ASSERT_EQ(t.Close(1), KAVO_OK);

        ASSERT_EQ(t.Open(1), KAVO_OK);
        EXPECT_EQ(host.ListIds(), ids);
        ASSERT_EQ(t.CL_Open(1, 3, dir.c_str()), KAVO_OK);
        // Entries are numbered from 1, one for each item, so the item count is also the last
        // entry's number. Reading after it shows only what this second open added.
        EXPECT_EQ(host.ReadAfter(static_cast<uint32_t>(ids.size())), (Lines{"end 5"}));
        ASSERT_EQ(t.CL_Close(1), KAVO_OK);
        ASSERT_EQ(t.Close(1), KAVO_OK);
    }
}

}  // namespace
