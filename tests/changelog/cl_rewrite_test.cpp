// Purge and object log: whole-file replacement that never loses the old
// file when a write or the rename fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "changelog/cl_purge.h"
#include "changelog/database_id.h"
#include "changelog/object_log.h"
#include "platform/file_system.h"
#include "tests/changelog/log_fixture.h"
#include "tests/support/file_fault_table.h"

namespace {

using kavo::test::EntryLines;
using kavo::test::ReadFile;
using kavo::test::TempDir;
using kavo::test::TextLines;
using kavo::test::Wide;
using kavo::test::WriteFile;

// Names come in the order of the directory, which is not fixed, so a test that expects more than
// one must sort them. A folder that cannot be opened gives an empty list.
std::vector<std::string> FolderNames(const std::string &path) {
    std::vector<std::string> names;
    if (DIR *dir = opendir(path.c_str())) {
        while (dirent *e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

class RewriteTest : public testing::Test {
protected:
    // Members are destroyed in reverse order, dir_ before faults_. Dropping the faults here keeps
    // them from acting while the temporary folder is cleared away.
    void TearDown() override { faults_.reset(); }
    // Every write fails (no space) or every rename (an I/O error).
    void FailEvery(kavo::test::FileOp op, int error) {
        faults_ = std::make_unique<kavo::test::FileFaults>();
        faults_->Fail(op, 1, error, true);
    }
    std::unique_ptr<kavo::test::FileFaults> faults_;
    // Must stay above log_ and wide_log_, whose initializers use it.
    TempDir dir_;
    std::string log_ = dir_.File("wincal_cal_change.log");
    std::u16string wide_log_ = Wide(log_);
};

TEST_F(RewriteTest, PurgeKeepsLast250Lines) {
    WriteFile(log_, TextLines(EntryLines(1, 251)));
    EXPECT_EQ(KAVO_CLPurge(wide_log_.c_str()), 0);
    EXPECT_EQ(ReadFile(log_), TextLines(EntryLines(2, 251)));
    EXPECT_EQ(FolderNames(dir_.path()), std::vector<std::string>{"wincal_cal_change.log"});

    WriteFile(log_, TextLines(EntryLines(1, 250)));
    FailEvery(kavo::test::FileOp::kRename, EIO);  // not reached: nothing to cut
    EXPECT_EQ(KAVO_CLPurge(wide_log_.c_str()), 0);
    EXPECT_EQ(ReadFile(log_), TextLines(EntryLines(1, 250)));
}

// A bare file name has no folder part from which to place the temporary file.
TEST_F(RewriteTest, EmptyTrackingDirectoryKeepsTemporaryFileInCurrentFolder) {
    std::vector<char> saved(4096);
    ASSERT_NE(getcwd(saved.data(), saved.size()), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    WriteFile("wincal_cal_change.log", TextLines(EntryLines(1, 260)));
    // The working folder belongs to the whole process. Both results are kept and checked only
    // after the change back, since a failed ASSERT in between would leave later tests in the wrong
    // folder.
    const int purged = KAVO_CLPurge(u"wincal_cal_change.log");
    const int written = CL_WriteObjectLog(u"wincal_cal_object.log", "20261222T120001Z", {"a"});
    ASSERT_EQ(chdir(saved.data()), 0);
    EXPECT_EQ(purged, 0);
    EXPECT_EQ(written, 0);
    // Of 260 lines the first 10 are cut, so the log starts at entry 11.
    EXPECT_EQ(ReadFile(log_), TextLines(EntryLines(11, 260)));
    auto names = FolderNames(dir_.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"wincal_cal_change.log", "wincal_cal_object.log"}));
}

TEST(DatabaseId, EightCharactersOfTheAlphabetAndNeverRepeated) {
    std::vector<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = CL_MakeDatabaseId();
        ASSERT_EQ(id.size(), 8u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos) << id;
        seen.push_back(id);
    }
    // Sorting puts equal identifiers side by side, so comparing neighbours finds any repeat among
    // the 200.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// A purge that fails for want of a log must not create one, nor leave a temporary file.
TEST_F(RewriteTest, PurgeOfMissingLogFails) {
    EXPECT_EQ(KAVO_CLPurge(wide_log_.c_str()), 1);
    EXPECT_TRUE(FolderNames(dir_.path()).empty());
}

struct Fault {
    const char *name;
    bool fail_write;
};

class RewriteFault : public RewriteTest, public testing::WithParamInterface<Fault> {
protected:
    // Called once the old file is in place, so that the fault meets the rewrite under test.
    void Inject() {
        if (GetParam().fail_write)
            FailEvery(kavo::test::FileOp::kWrite, ENOSPC);
        else
            FailEvery(kavo::test::FileOp::kRename, EIO);
    }
};

TEST_P(RewriteFault, PurgeLeavesOldLogWhole) {
    // With 300 lines the purge has to rewrite; at 250 or fewer it would succeed without reaching
    // the fault.
    const std::string before = TextLines(EntryLines(1, 300));
    WriteFile(log_, before);
    Inject();
    EXPECT_EQ(KAVO_CLPurge(wide_log_.c_str()), 1);
    EXPECT_EQ(ReadFile(log_), before);
    // The log being alone in the folder shows that the failed attempt removed its temporary file.
    EXPECT_EQ(FolderNames(dir_.path()), std::vector<std::string>{"wincal_cal_change.log"});
}

TEST_P(RewriteFault, ObjectLogLeavesOldFileWhole) {
    const std::string path = dir_.File("wincal_cal_object.log");
    // The old list is longer than the new one and has another stamp, so even a partly replaced
    // file would differ from it.
    const std::string before = TextLines({"20111205T170001Z", "a", "b", "c"});
    WriteFile(path, before);
    Inject();
    EXPECT_EQ(CL_WriteObjectLog(Wide(path).c_str(), "20261222T120001Z", {"a"}), 1);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(FolderNames(dir_.path()), std::vector<std::string>{"wincal_cal_object.log"});

    // With the faults lifted, the same call must succeed on the same path, so a failed attempt may
    // leave nothing in its way. The identifier of 600 characters must come out whole on one line.
    faults_.reset();
    EXPECT_EQ(CL_WriteObjectLog(Wide(path).c_str(), "20261222T120001Z", {"a", std::string(600, 'u')}), 0);
    EXPECT_EQ(ReadFile(path), TextLines({"20261222T120001Z", "a", std::string(600, 'u')}));
}

INSTANTIATE_TEST_SUITE_P(Faults, RewriteFault, testing::Values(Fault{"WriteFails", true}, Fault{"RenameFails", false}),
                         [](const testing::TestParamInfo<Fault> &info) { return std::string(info.param.name); });

}  // namespace
