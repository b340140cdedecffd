// The tracking-file rewrites (purge of the change log, object log) under
// every row of the file fault table, swept over each call a full rewrite
// makes (its writes cut to 4 KB, so there are many), and a real short write
// from the file size limit in a forked child. The old file survives byte
// for byte, no temporary file stays, and the next attempt succeeds.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "changelog/cl_purge.h"
#include "changelog/object_log.h"
#include "platform/file_system.h"
#include "tests/support/host_records.h"
#include "tests/support/child_process.h"
#include "tests/support/file_fault_table.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::platform::Fs_Ops;
using kavo::platform::Fs_ResetOps;

// Entries that begin with a dot are left out, "." and ".." among them. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> Names(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *e = readdir(dir))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

std::string LogLines(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n)
        text += "M:" + std::to_string(n) + ":20111201T080000Z:" + std::string(200, 'i') + std::to_string(n) + "\r\n";
    return text;
}

// One way to rewrite a tracking file: the file's name, its content beforehand, and the call, which
// returns 0 on success and 1 on failure.
struct Rewrite {
    const char *name;
    const char *file;
    std::string before;
    std::function<int(const std::u16string &)> run;
};

// The object log starts tiny, but its 300 new ids come to about 30 KB, so that rewrite also takes
// several writes. The lambda holds its own copy of uids, since the local vector is gone when it
// runs.
std::vector<Rewrite> Rewrites() {
    std::vector<std::string> uids;
    for (int n = 0; n < 300; ++n) uids.push_back(std::string(100, 'u') + std::to_string(n));
    return {
        {"purge", "wincal_cal_change.log", LogLines(400),
         [](const std::u16string &path) { return KAVO_CLPurge(path.c_str()); }},
        {"object log", "wincal_cal_object.log", "20111205T170001Z\r\na\r\nb\r\n",
         [uids](const std::u16string &path) { return CL_WriteObjectLog(path.c_str(), "20261222T120001Z", uids); }},
    };
}

class TrackingRewriteFault : public ::testing::TestWithParam<size_t> {
protected:
    void TearDown() override { Fs_ResetOps(); }
    Rewrite rewrite_ = Rewrites()[GetParam()];
    kavo::test::TempDir dir_;
    std::string path_ = dir_.File(rewrite_.file);
    std::u16string wide_ = kavo::test::Utf16(path_);
};

TEST_P(TrackingRewriteFault, EveryFailingFileCallKeepsTheOldFile) {
    kavo::test::SweepTarget target;
    target.file = path_;
    target.folder = dir_.path();
    target.restore = [this] { ASSERT_TRUE(kavo::test::WriteFile(path_, rewrite_.before)); };
    target.run = [this] {
        const int result = rewrite_.run(wide_);
        EXPECT_TRUE(result == 0 || result == 1) << result;
        return result == 0;
    };
    // Short writes, so a rewrite needs many calls and each one can fail.
    target.setup = [](kavo::test::FileFaults &faults) { faults.LimitWrites(1, 4096); };
    for (size_t i = 0; i < kavo::test::kFaultRowCount; ++i) {
        const kavo::test::FaultRow &row = kavo::test::kFaultRows[i];
        const int sites = kavo::test::SweepFaults(row, target);
        if (row.op == kavo::test::FileOp::kWrite) {
            EXPECT_GT(sites, 1) << row.name;
        }
    }
    EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{rewrite_.file});
}

TEST_P(TrackingRewriteFault, FileSizeLimitInAChildKeepsTheOldFile) {
    ASSERT_TRUE(kavo::test::WriteFile(path_, rewrite_.before));
    // The limit binds the child alone. With SIGXFSZ ignored, a write beyond 8 KB returns an error
    // instead of killing the process.
    const int status = kavo::test::RunInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{8 * 1024, 8 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        return rewrite_.run(wide_) == 1 ? 0 : 11;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kavo::test::ReadFile(path_), rewrite_.before);
    EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{rewrite_.file});
    EXPECT_EQ(rewrite_.run(wide_), 0);
}

// The parameters are indexes into Rewrites(), so the names below must follow its order.
INSTANTIATE_TEST_SUITE_P(Files, TrackingRewriteFault, ::testing::Values(size_t{0}, size_t{1}),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return info.param == 0 ? std::string("Purge") : std::string("ObjectLog");
                         });

}  // namespace
