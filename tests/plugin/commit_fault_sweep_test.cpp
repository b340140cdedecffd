// The commit under every row of the file fault table: a sample calendar is
// opened through the store, one item is changed, and the commit is run with
// call n of each file operation failing, for n = 1, 2, ... until it
// succeeds. The calendar is always the old file or the new one whole, a
// failed commit says so and keeps the tree marked changed, and every
// operation the commit makes is reached. The in-place fallback (a folder
// that refuses new files) is swept the same way.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "plugin/commit/commit.h"
#include "plugin/slots/open_close.h"
#include "plugin/slots/operations.h"
#include "plugin/store/store.h"
#include "tests/support/store_test_env.h"
#include "tests/support/file_fault_table.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::FileOp;
using kavo::test::kFaultRowCount;
using kavo::test::kFaultRows;
using kavo::test::SampleBytes;

class CommitFaultSweep : public ::testing::Test {
protected:
    void TearDown() override { wincal_StoreRelease(); }

    kavo::test::SweepTarget Target() {
        kavo::test::SweepTarget target;
        target.file = env_.calendar();
        target.folder = env_.folder();
        target.restore = [this] {
            wincal_StoreRelease();
            env_.PutCalendar(bytes_);
            ASSERT_EQ(winCal_Open(KAVO_STORE_CALENDAR), KAVO_OK);
            icalcomponent *item = icalcomponent_get_first_component(wincal_Calendar(), ICAL_VEVENT_COMPONENT);
            ASSERT_NE(item, nullptr);
            icalcomponent_set_summary(item, "Changed by the sweep");
            wincal_MarkChanged();
        };
        target.run = [this] {
            ::testing::internal::CaptureStderr();
            const int result = winCal_CommitCalendar(wincal_Store());
            const std::string message = ::testing::internal::GetCapturedStderr();
            if (result == 0) return true;
            EXPECT_NE(message.find("'" + env_.calendar() + "'"), std::string::npos) << "failure not reported";
            EXPECT_TRUE(wincal_Store().changed) << "a failed commit dropped the changed mark";
            return false;
        };
        return target;
    }

    // Sweeps every row; gives the call sites found per operation.
    std::map<FileOp, int> SweepAll(const kavo::test::SweepTarget &target) {
        std::map<FileOp, int> sites;
        for (size_t i = 0; i < kFaultRowCount; ++i) {
            const int found = kavo::test::SweepFaults(kFaultRows[i], target);
            // Rows of one operation see the same calls.
            if (sites.count(kFaultRows[i].op)) {
                EXPECT_EQ(sites[kFaultRows[i].op], found) << kFaultRows[i].name;
            }
            sites[kFaultRows[i].op] = found;
        }
        return sites;
    }

    CalendarEnv env_;
    const std::string bytes_ = SampleBytes("ics/outlook-2003-standup-vtimezone-valarm.ics");
};

TEST_F(CommitFaultSweep, EveryFailingCallLeavesTheOldOrTheNewCalendarWhole) {
    ASSERT_FALSE(bytes_.empty());
    std::map<FileOp, int> sites = SweepAll(Target());
    // The atomic rewrite: the read, the temporary file and the folder are
    // opened; the new bytes are written, synced, closed and renamed; the
    // folder is synced. Nothing is cut or reserved.
    for (FileOp op :
         {FileOp::kOpen, FileOp::kWrite, FileOp::kFsync, FileOp::kFsyncFolder, FileOp::kRename, FileOp::kClose})
        EXPECT_GT(sites[op], 0) << kavo::test::FileOpName(op);
    EXPECT_EQ(sites[FileOp::kFtruncate], 0);
    EXPECT_EQ(sites[FileOp::kFallocate], 0);
}

TEST_F(CommitFaultSweep, InPlaceFallbackReservesBeforeItWritesAndReportsEveryFailure) {
    kavo::test::SweepTarget target = Target();
    target.in_place = true;
    target.setup = [](kavo::test::FileFaults &faults) { faults.RefuseNewFiles(EACCES); };
    std::map<FileOp, int> sites = SweepAll(target);
    for (FileOp op :
         {FileOp::kOpen, FileOp::kWrite, FileOp::kFsync, FileOp::kFtruncate, FileOp::kFallocate, FileOp::kClose})
        EXPECT_GT(sites[op], 0) << kavo::test::FileOpName(op);
    EXPECT_EQ(sites[FileOp::kRename], 0);
}

}  // namespace
