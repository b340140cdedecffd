// The entries of a detection pass go to the change log a batch per write.
// A write that fails part way through a batch (the disk full after some
// of its bytes, or at once) takes back the whole batch: the log ends on
// the last whole line of the batches before, the running number and the
// anchor are on its last entry, and every item of the lost batch is found
// again by the next pass (with the items after it, which the stopped pass
// did not reach).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "changelog/change_detection.h"
#include "changelog/cl_entry.h"
#include "changelog/cl_entry_batch.h"
#include "changelog/cl_reader.h"
#include "platform/file_system.h"
#include "tests/changelog/log_fixture.h"
#include "tests/support/file_fault_table.h"
#include "tests/support/log_lines.h"

namespace {

using kavo::platform::Fs_ResetOps;
using kavo::test::LogFile;
using kavo::test::ReadFile;

// Items long enough that a few hundred fill more than two batches.
constexpr size_t kItems = 400;
std::string ItemUid(size_t item) { return std::string(400, 'u') + std::to_string(item); }

// Every item changed until its hash is refreshed; a restored hash makes it
// changed again.
class ChangedItems final : public CL_CalendarView {
public:
    ChangedItems() : changed_(kItems, true) {
        for (size_t item = 0; item < kItems; ++item) uids_.push_back(ItemUid(item));
    }
    size_t ItemCount() const override { return kItems; }
    uint8_t KindBit(size_t) const override { return KAVO_KINDS_EVENTS; }
    bool RefreshHash(size_t item, std::string *previous) override {
        *previous = "old";
        const bool changed = changed_[item];
        changed_[item] = false;
        return changed;
    }
    void RestoreHash(size_t item, const std::string &previous) override {
        EXPECT_EQ(previous, "old");
        changed_[item] = true;
        restored.insert(item);
    }
    std::string_view Uid(size_t item) override { return uids_[item]; }
    void MarkChanged() override {}

    std::set<size_t> restored;

private:
    std::vector<bool> changed_;
    std::vector<std::string> uids_;
};

// ---- Write seam ---------------------------------------------------------------
// Records the lines of every write; write number failing (from 0) writes
// at most short_bytes and every write after it fails.
std::vector<size_t> g_lines_per_write;

void Arm(kavo::test::FileFaults &faults, int failing, size_t short_bytes) {
    g_lines_per_write.clear();
    faults.OnWrite([](int, std::string_view bytes, size_t *) {
        g_lines_per_write.push_back(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
        return 0;
    });
    if (failing >= 0) faults.ShortWrite(failing + 1, short_bytes);
}

size_t Lines(const std::string &bytes) { return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')); }

// Runs a pass: the hash pass, or the comparison with an object log that
// lists none of the items, which gives an 'M' entry for each.
enum class Pass { Hashes, ObjectLog };
int RunPass(Pass pass, FILE_Stream *log, CL_CalendarView &view, uint32_t *running) {
    if (pass == Pass::Hashes) return wincal_GetModifiedEntries(log, 3, view, running);
    LogFile object_log({"gone"});
    FILE_SeekStart(object_log.stream());
    std::vector<std::string_view> current;
    wincal_GetCurrentEntryList(&current, 3, view);
    return CL_CompareObjectLog(log, object_log.stream(), false, current, "20261223T120000Z", running);
}

struct Fault {
    const char *name;
    Pass pass;
    int failing;         // the write that fails, from 0
    size_t short_bytes;  // what of it reaches the file first
};

class DetectionBatch : public testing::TestWithParam<Fault> {
protected:
    void TearDown() override { Fs_ResetOps(); }
};

TEST_P(DetectionBatch, AFailedBatchIsTakenBackWholeAndFoundAgain) {
    const Fault fault = GetParam();
    // A clean pass: how many lines each write carried.
    std::vector<size_t> clean_writes;
    {
        LogFile log({"M:1:20261222T090000Z:before"});
        ChangedItems view;
        uint32_t running = 1;
        kavo::test::FileFaults faults;
        Arm(faults, -1, 0);
        ASSERT_EQ(RunPass(fault.pass, log.stream(), view, &running), 0);
        clean_writes = g_lines_per_write;
        const size_t entries = kItems + (fault.pass == Pass::ObjectLog ? 1 : 0);
        EXPECT_EQ(running, 1 + entries);
        ASSERT_GT(clean_writes.size(), static_cast<size_t>(fault.failing));
        EXPECT_LT(clean_writes.size(), entries / 100);  // a few writes, not one per entry
    }

    LogFile log({"M:1:20261222T090000Z:before"});
    ChangedItems view;
    uint32_t running = 1;
    {
        kavo::test::FileFaults faults;
        Arm(faults, fault.failing, fault.short_bytes);
        EXPECT_EQ(RunPass(fault.pass, log.stream(), view, &running), 1);
    }

    size_t written = 1;
    for (int call = 0; call < fault.failing; ++call) written += clean_writes[static_cast<size_t>(call)];
    const std::string bytes = ReadFile(log.path());
    EXPECT_EQ(Lines(bytes), written);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(kavo::test::BadLogLine(bytes), "");
    EXPECT_EQ(running, written);
    EXPECT_EQ(CL_LastEntryNumber(log.stream()), written);

    // The next pass reports again exactly what did not reach the log,
    // numbered on from the last entry written.
    if (fault.pass == Pass::Hashes) {
        std::set<size_t> lost;
        for (size_t item = written - 1; item < written - 1 + clean_writes[static_cast<size_t>(fault.failing)]; ++item)
            lost.insert(item);
        EXPECT_EQ(view.restored, lost);
        // The lost batch and the items the stopped pass did not reach.
        ASSERT_EQ(RunPass(fault.pass, log.stream(), view, &running), 0);
        EXPECT_EQ(running, 1 + kItems);
    } else {
        EXPECT_TRUE(view.restored.empty());
        ASSERT_EQ(RunPass(fault.pass, log.stream(), view, &running), 0);
        EXPECT_EQ(running, written + kItems + 1);
    }
    tKAVO_ClEntry entry;
    FILE_SeekStart(log.stream());
    uint32_t number = 0;
    while (KAVO_ReadClEntry(log.stream(), &entry) == KAVO_OK) {
        EXPECT_EQ(entry.number, ++number);
        // The hash pass's second run starts again at the first lost item.
        if (fault.pass == Pass::Hashes && number > written) {
            EXPECT_EQ(entry.object_id, ItemUid(number - 2)) << number;
        }
    }
    EXPECT_EQ(number, running);
}

INSTANTIATE_TEST_SUITE_P(Faults, DetectionBatch,
                         testing::Values(Fault{"FirstBatchAtOnce", Pass::Hashes, 0, 0},
                                         Fault{"SecondBatchMidLine", Pass::Hashes, 1, 1000},
                                         Fault{"SecondBatchNearlyWhole", Pass::Hashes, 1, CL_EntryBatch::kFullBytes},
                                         Fault{"LastBatchAfterOneByte", Pass::Hashes, 2, 1},
                                         Fault{"ObjectLogFirstBatchMidLine", Pass::ObjectLog, 0, 100},
                                         Fault{"ObjectLogSecondBatchAtOnce", Pass::ObjectLog, 1, 0}),
                         [](const testing::TestParamInfo<Fault> &info) { return std::string(info.param.name); });

}  // namespace
