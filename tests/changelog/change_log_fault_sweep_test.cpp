// The change log's append and purge under every row of the file fault
// table, each swept over every call it makes: an entry is appended to the
// log as a synchronisation does (open "a+", one line, close), a batch of
// lines with one write, and the log is purged. A failed step leaves the
// log as it was, byte for byte, and says so; one that succeeds leaves the
// log with the new lines whole.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "changelog/cl_log.h"
#include "changelog/cl_purge.h"
#include "common/file.h"
#include "tests/changelog/log_fixture.h"
#include "tests/support/file_fault_table.h"

namespace {

using kavo::test::EntryLines;
using kavo::test::FileOp;
using kavo::test::TextLines;
using kavo::test::Wide;

class ChangeLogSweep : public testing::Test {
protected:
    // Sweeps every row over the step; gives the call sites per operation.
    std::map<FileOp, int> SweepAll(const std::string &before, std::function<bool()> step) {
        kavo::test::SweepTarget target;
        target.file = log_;
        target.folder = dir_.path();
        target.restore = [this, before] { ASSERT_TRUE(kavo::test::WriteFile(log_, before)); };
        target.run = std::move(step);
        std::map<FileOp, int> sites;
        for (size_t i = 0; i < kavo::test::kFaultRowCount; ++i)
            sites[kavo::test::kFaultRows[i].op] = kavo::test::SweepFaults(kavo::test::kFaultRows[i], target);
        return sites;
    }
    // Opens the log as a synchronisation does, runs the write, closes it.
    bool Append(const std::function<int(FILE_Stream *)> &write) {
        FILE_Stream *stream = nullptr;
        if (FILE_Open(&stream, wide_.c_str(), u"a+") != 0) return false;
        const int written = write(stream);
        const int closed = FILE_Close(stream, wide_.c_str());
        return written == 0 && closed == 0;
    }

    kavo::test::TempDir dir_;
    std::string log_ = dir_.File("wincal_cal_change.log");
    std::u16string wide_ = Wide(log_);
};

TEST_F(ChangeLogSweep, AnEntryAppendedIsWholeOrAbsent) {
    const tKAVO_ClEntry entry = kavo::test::Entry('M', 4, "appended");
    std::map<FileOp, int> sites = SweepAll(TextLines(EntryLines(1, 3)), [&] {
        return Append([&](FILE_Stream *stream) { return KAVO_WriteClEntry(stream, &entry); });
    });
    EXPECT_EQ(sites[FileOp::kOpen], 1);
    EXPECT_EQ(sites[FileOp::kWrite], 1);
}

TEST_F(ChangeLogSweep, ABatchOfLinesIsWholeOrAbsent) {
    const std::string lines = TextLines(EntryLines(4, 400));
    std::map<FileOp, int> sites = SweepAll(TextLines(EntryLines(1, 3)), [&] {
        return Append([&](FILE_Stream *stream) { return KAVO_WriteClLines(stream, lines); });
    });
    EXPECT_EQ(sites[FileOp::kWrite], 1);
}

TEST_F(ChangeLogSweep, APurgeLeavesTheOldLogOrTheLast250Lines) {
    std::map<FileOp, int> sites = SweepAll(TextLines(EntryLines(1, 300)),
                                           [&] { return KAVO_CLPurge(wide_.c_str()) == 0; });
    for (FileOp op : {FileOp::kOpen, FileOp::kWrite, FileOp::kFsync, FileOp::kRename, FileOp::kClose})
        EXPECT_GT(sites[op], 0) << kavo::test::FileOpName(op);
    EXPECT_EQ(kavo::test::ReadFile(log_), TextLines(EntryLines(1, 300)));
}

}  // namespace
