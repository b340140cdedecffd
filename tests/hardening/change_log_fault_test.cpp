// The change log under injected faults, each followed by a synchronisation:
// a write of an entry's line that stops after every possible byte (for the
// entry of an add and for one of the detection), and a process killed at
// every entry of a first synchronisation, before its write and half-way
// through it. Afterwards no line of the log is malformed, and the host
// reads every change once and nothing that did not happen.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "plugin/slots/operations.h"
#include "tests/support/host_records.h"
#include "tests/support/store_test_env.h"
#include "tests/support/child_process.h"
#include "tests/support/file_fault_table.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::platform::Fs_ResetOps;
using kavo::test::BadLogLine;
using kavo::test::ReadFile;

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;
constexpr uint8_t kAll = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS;

// ---- Write seam ---------------------------------------------------------------
// A write that kills the process, before it writes or half-way through.
enum class Fault { KillBefore, KillHalfway };

// ---- Store and host -----------------------------------------------------------

std::string Event(const std::string &uid, const std::string &summary) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + summary +
           "\r\nDTSTART:20261224T090000\r\nDTEND:20261224T100000\r\nEND:VEVENT\r\n";
}

std::string Calendar(int events) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Faults//EN\r\n";
    for (int n = 1; n <= events; ++n) text += Event("event-" + std::to_string(n), "Event " + std::to_string(n));
    return text + "END:VCALENDAR\r\n";
}

std::vector<std::string> ItemIds() {
    std::vector<std::string> ids;
    char id[KAVO_OBJECT_ID_SIZE];
    for (uint32_t r = winCal_GetFirstObjectId(kCal, kAll, id); r == KAVO_OK; r = winCal_GetNextObjectId(kCal, kAll, id))
        ids.push_back(id);
    return ids;
}

// The identifiers the host reads after the anchor number, in order.
std::vector<std::string> ReadAfter(uint32_t number) {
    tKAVO_Anchor anchor{};
    anchor.number = number;
    tKAVO_ClEntry entry;
    std::vector<std::string> ids;
    for (uint32_t r = winCal_CL_GetFirstEntry(kCal, &anchor, &entry); r == KAVO_OK || r == KAVO_ERR_ANCHOR_EXPIRED;
         r = winCal_CL_GetNextEntry(kCal, &entry))
        ids.push_back(std::string(1, entry.kind) + ":" + entry.object_id);
    return ids;
}

class ChangeLogFault : public ::testing::Test {
protected:
    void TearDown() override {
        Fs_ResetOps();
        winCal_CL_Close(kCal);
        winCal_Close(kCal);
    }
    std::u16string Dir() const { return std::u16string(tracking_.path().begin(), tracking_.path().end()); }
    std::string Log() const { return ReadFile(tracking_.File("wincal_cal_change.log")); }
    // Closes and opens the store, as a host ends one session and starts
    // the next.
    void Reopen() {
        ASSERT_EQ(winCal_Close(kCal), KAVO_OK);
        ASSERT_EQ(winCal_Open(kCal), KAVO_OK);
    }
    uint32_t CurrentNumber() {
        tKAVO_Anchor anchor{};
        winCal_CL_GetCurrentAnchor(kCal, &anchor);
        return anchor.number;
    }

    kavo::test::CalendarEnv env_;
    kavo::test::TempDir tracking_;
};

// The add's entry stops after each byte of its line: the add fails, the
// log keeps its bytes, and the next synchronisation reports the item.
TEST_F(ChangeLogFault, AnAddsEntryCutAtEveryByte) {
    env_.PutCalendar(Calendar(1));
    ASSERT_EQ(winCal_Open(kCal), KAVO_OK);
    ASSERT_EQ(winCal_CL_Open(kCal, kAll, Dir().c_str()), KAVO_OK);
    ASSERT_EQ(winCal_CL_Close(kCal), KAVO_OK);

    // The length of an add's line, from one that succeeds.
    ASSERT_EQ(winCal_CL_Open(kCal, kAll, Dir().c_str()), KAVO_OK);
    const size_t before_sizing = Log().size();
    {
        kavo::test::OwnedHostRecord rec;
        kavo::test::FillHostEvent(rec, "sizing");
        tKAVO_Anchor anchor{};
        ASSERT_EQ(winCal_AddObject(kCal, rec.get(), nullptr, &anchor), KAVO_OK);
    }
    const size_t line_bytes = Log().size() - before_sizing;
    ASSERT_GT(line_bytes, 40u);
    ASSERT_EQ(winCal_CL_Close(kCal), KAVO_OK);

    for (size_t cut = 0; cut < line_bytes; ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_EQ(winCal_CL_Open(kCal, kAll, Dir().c_str()), KAVO_OK);
        const std::string before = Log();
        const uint32_t last = CurrentNumber();
        kavo::test::OwnedHostRecord rec;
        kavo::test::FillHostEvent(rec, "cut after " + std::to_string(cut));
        char id[KAVO_OBJECT_ID_SIZE] = {};
        tKAVO_Anchor anchor{};
        {
            kavo::test::FileFaults faults;
            faults.ShortWrite(1, cut);
            EXPECT_EQ(winCal_AddObject(kCal, rec.get(), id, &anchor), KAVO_ERR_FAILED);
        }
        EXPECT_EQ(Log(), before);
        EXPECT_EQ(anchor.number, last);
        ASSERT_EQ(winCal_CL_Close(kCal), KAVO_OK);
        Reopen();

        ASSERT_EQ(winCal_CL_Open(kCal, kAll, Dir().c_str()), KAVO_OK);
        EXPECT_EQ(ReadAfter(last), std::vector<std::string>{"M:" + std::string(id)});
        EXPECT_EQ(BadLogLine(Log()), "");
        ASSERT_EQ(winCal_CL_Close(kCal), KAVO_OK);
    }
}

// An entry of the detection stops after each byte: CL_Open fails, and the
// next synchronisation still reports the edit made by another program.
TEST_F(ChangeLogFault, ADetectionEntryCutAtEveryByte) {
    env_.PutCalendar(Calendar(2));
    ASSERT_EQ(winCal_Open(kCal), KAVO_OK);
    ASSERT_EQ(winCal_CL_Open(kCal, kAll, Dir().c_str()), KAVO_OK);
    ASSERT_EQ(winCal_CL_Close(kCal), KAVO_OK);
    ASSERT_EQ(winCal_Close(kCal), KAVO_OK);
    const std::string synchronised = env_.CalendarBytes();
    const size_t line_bytes = std::string("M:3:20261223T094200Z:event-2\r\n").size();

    for (size_t cut = 0; cut < line_bytes; ++cut) {
        SCOPED_TRACE(cut);
        std::string edited = synchronised;
        const size_t at = edited.find("SUMMARY:Event 2");
        ASSERT_NE(at, std::string::npos);
        env_.PutCalendar(edited.replace(at, 15, "SUMMARY:Event 2 edited " + std::to_string(cut)));
        ASSERT_EQ(winCal_Open(kCal), KAVO_OK);
        const std::string before = Log();
        {
            kavo::test::FileFaults faults;
            faults.ShortWrite(1, cut);
            EXPECT_EQ(winCal_CL_Open(kCal, kAll, Dir().c_str()), KAVO_ERR_FAILED);
        }
        EXPECT_EQ(Log(), before);
        Reopen();  // the commit keeps the old hash of the edited event

        ASSERT_EQ(winCal_CL_Open(kCal, kAll, Dir().c_str()), KAVO_OK);
        const uint32_t last = static_cast<uint32_t>(std::count(before.begin(), before.end(), '\n'));
        EXPECT_EQ(ReadAfter(last), std::vector<std::string>{"M:event-2"});
        EXPECT_EQ(BadLogLine(Log()), "");
        ASSERT_EQ(winCal_CL_Close(kCal), KAVO_OK);
        ASSERT_EQ(winCal_Close(kCal), KAVO_OK);
    }
}

// A first synchronisation of six events killed at each write of its
// entries (several entries may go in one write), in a child, before the
// write and half-way through it; then a synchronisation here reads every
// event once and nothing else.
TEST_F(ChangeLogFault, AFirstSynchronisationKilledAtEveryEntry) {
    constexpr int kEvents = 6;
    for (Fault fault : {Fault::KillBefore, Fault::KillHalfway}) {
        // Each write in turn, until the child runs past the last one.
        for (int write = 0; write <= kEvents; ++write) {
            SCOPED_TRACE(std::to_string(write) + (fault == Fault::KillBefore ? " before" : " halfway"));
            kavo::test::TempDir dir;
            const std::u16string wide(dir.path().begin(), dir.path().end());
            env_.PutCalendar(Calendar(kEvents));
            const int status = kavo::test::RunInChild([&] {
                if (winCal_Open(kCal) != KAVO_OK) return 2;
                kavo::test::FileFaults faults;
                faults.KillAtWrite(write + 1, fault == Fault::KillHalfway);
                winCal_CL_Open(kCal, kAll, wide.c_str());
                return 3;  // not killed
            });
            if (status == 3 && write > 0) break;
            EXPECT_EQ(status, -1);
            EXPECT_LT(write, kEvents);  // at most one write per entry

            ASSERT_EQ(winCal_Open(kCal), KAVO_OK);
            ASSERT_EQ(winCal_CL_Open(kCal, kAll, wide.c_str()), KAVO_OK);
            const std::string log = ReadFile(dir.File("wincal_cal_change.log"));
            EXPECT_EQ(BadLogLine(log), "");
            std::vector<std::string> read = ReadAfter(0);
            std::sort(read.begin(), read.end());
            std::vector<std::string> expected;
            for (const std::string &id : ItemIds()) expected.push_back("M:" + id);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(read, expected);
            ASSERT_EQ(winCal_CL_Close(kCal), KAVO_OK);
            ASSERT_EQ(winCal_Close(kCal), KAVO_OK);
        }
    }
}

}  // namespace
