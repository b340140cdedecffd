// The tracking-file rewrites (purge of the change log, object log) under
// every failing step: the n-th write for each n a full rewrite makes, the
// fsync, the rename, and a real short write from the file size limit in a
// forked child. The old file survives byte for byte, no temporary file
// stays, and the next attempt succeeds.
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
#include "tests/hardening/host_records.h"
#include "tests/support/child_process.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

using kavo::platform::Fs_Ops;
using kavo::platform::Fs_ResetOps;

int g_writes_left = 0;
int g_writes_seen = 0;

ssize_t FailAfterWrites(int fd, const void *data, size_t size) {
    if (g_writes_left-- <= 0) {
        errno = ENOSPC;
        return -1;
    }
    // Short writes, so a rewrite needs many calls and each one can fail.
    return ::write(fd, data, size < 4096 ? size : 4096);
}
ssize_t ShortWrites(int fd, const void *data, size_t size) {
    ++g_writes_seen;
    return ::write(fd, data, size < 4096 ? size : 4096);
}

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

struct Rewrite {
    const char *name;
    const char *file;
    std::string before;
    std::function<int(const std::u16string &)> run;
};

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

TEST_P(TrackingRewriteFault, EveryFailingWriteFsyncAndRenameKeepsTheOldFile) {
    // How many writes a whole rewrite makes in 4 KB pieces.
    ASSERT_TRUE(kavo::test::WriteFile(path_, rewrite_.before));
    g_writes_seen = 0;
    Fs_Ops().write = ShortWrites;
    ASSERT_EQ(rewrite_.run(wide_), 0);
    const int writes = g_writes_seen;
    const std::string after = kavo::test::ReadFile(path_);
    ASSERT_GT(writes, 1);
    Fs_ResetOps();

    for (int n = 0; n < writes; ++n) {
        SCOPED_TRACE("write " + std::to_string(n + 1) + " fails");
        ASSERT_TRUE(kavo::test::WriteFile(path_, rewrite_.before));
        g_writes_left = n;
        Fs_Ops().write = FailAfterWrites;
        EXPECT_EQ(rewrite_.run(wide_), 1);
        Fs_ResetOps();
        EXPECT_EQ(kavo::test::ReadFile(path_), rewrite_.before);
        EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{rewrite_.file});
    }
    for (auto arm : {+[] { Fs_Ops().fsync = kavo::test::FailFsync<EIO>; }, +[] { Fs_Ops().rename = kavo::test::FailRename<EACCES>; }}) {
        ASSERT_TRUE(kavo::test::WriteFile(path_, rewrite_.before));
        arm();
        EXPECT_EQ(rewrite_.run(wide_), 1);
        Fs_ResetOps();
        EXPECT_EQ(kavo::test::ReadFile(path_), rewrite_.before);
        EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{rewrite_.file});
    }
    // The next attempt, unhindered, writes what the first one did.
    EXPECT_EQ(rewrite_.run(wide_), 0);
    EXPECT_EQ(kavo::test::ReadFile(path_), after);
}

TEST_P(TrackingRewriteFault, FileSizeLimitInAChildKeepsTheOldFile) {
    ASSERT_TRUE(kavo::test::WriteFile(path_, rewrite_.before));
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

INSTANTIATE_TEST_SUITE_P(Files, TrackingRewriteFault, ::testing::Values(size_t{0}, size_t{1}),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return info.param == 0 ? std::string("Purge") : std::string("ObjectLog");
                         });

}  // namespace
