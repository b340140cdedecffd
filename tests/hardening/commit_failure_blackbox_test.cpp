// A commit that cannot write the calendar the crash-safe way, seen from
// kavo-host run as a process: a calendars folder where no file can be
// created while the calendar itself is writable (the calendar is written
// in place, and the change is saved), and a calendar that the file-size
// limit stops from being written at all (kavo-host exits 1, saying that
// the change was not saved, and the plug-in's message names the file and
// the reason). When the tests run as root, kavo-host runs as nobody, for
// whom folder permissions count.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

const char kRecord[] =
    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Saved or told\r\n"
    "DTSTART:20261228T100000\r\nDTEND:20261228T110000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
const char kCalendar[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Commit//EN\r\nBEGIN:VEVENT\r\nUID:first\r\n"
    "SUMMARY:First\r\nDTSTART:20261224T090000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr
};

struct HostRun {
    std::vector<std::string> args;
    bool as_nobody = false;
    rlim_t file_size_limit = RLIM_INFINITY;
    std::string host = KAVO_HOST_PATH;
    std::string plugin = KAVO_PLUGIN_PATH;
};

// Copies kavo-host and the plug-in with its allocator library into folder
// (bin/ and lib/, as built, so their relative run paths hold): nobody may
// not be able to reach the build tree, which may lie in a private folder.
HostRun ToolsCopiedInto(const std::string &folder, HostRun run) {
    const fs::path plugin(KAVO_PLUGIN_PATH);
    fs::create_directories(folder + "/bin");
    fs::create_directories(folder + "/lib");
    fs::copy_file(KAVO_HOST_PATH, folder + "/bin/kavo-host", fs::copy_options::overwrite_existing);
    fs::copy_file(plugin, folder + "/lib/" + plugin.filename().string(), fs::copy_options::overwrite_existing);
    fs::copy_file(plugin.parent_path() / "libkavolib.so.1", folder + "/lib/libkavolib.so.1",
                  fs::copy_options::overwrite_existing);
    run.host = folder + "/bin/kavo-host";
    run.plugin = folder + "/lib/" + plugin.filename().string();
    return run;
}

Outcome RunKavoHost(const HostRun &run) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], 1);
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        if (run.as_nobody && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(120);
        if (run.file_size_limit != RLIM_INFINITY) {
            signal(SIGXFSZ, SIG_IGN);  // kept across exec: writes fail with EFBIG instead
            rlimit limit{run.file_size_limit, run.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(121);
        }
        std::vector<char *> argv = {const_cast<char *>(run.host.c_str()), const_cast<char *>("--plugin"),
                                    const_cast<char *>(run.plugin.c_str())};
        for (const std::string &a : run.args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(run.host.c_str(), argv.data());
        _exit(122);
    }
    close(pipe_fds[1]);
    Outcome outcome;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) outcome.output.append(buffer, n);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

class CommitFailure : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.path();
        setenv("LOCALAPPDATA", root_.c_str(), 1);
        setenv("HOME", root_.c_str(), 1);
        setenv("KAVO_REGISTRY", (root_ + "/registry.reg").c_str(), 1);  // missing: empty
        setenv("TZ", "UTC", 1);
        folder_ = root_ + "/Microsoft/Windows Calendar/Calendars";
        fs::create_directories(folder_);
        record_ = root_ + "/record.vcs";
        ASSERT_TRUE(kavo::test::WriteFile(record_, kRecord));
    }
    void TearDown() override {
        chmod(folder_.c_str(), 0700);
        unsetenv("LOCALAPPDATA");
    }

    // The calendar of the account kavo-host runs as, and whether it runs
    // as nobody (under root) so that permissions hold.
    std::string Calendar(bool as_nobody) const {
        const std::string account = as_nobody ? "nobody" : kavo::platform::System_AccountName();
        return folder_ + "/" + account + "'s Calendar.ics";
    }
    // Hands the whole tree to nobody when running as root.
    void GiveToNobody() const {
        for (const auto &entry : fs::recursive_directory_iterator(root_))
            lchown(entry.path().c_str(), kNobody, kNobody);
        lchown(root_.c_str(), kNobody, kNobody);
        chmod(root_.c_str(), 0755);
    }

    kavo::test::TempDir dir_;
    std::string root_, folder_, record_;
};

TEST_F(CommitFailure, AFolderThatRefusesNewFilesGetsTheCalendarWrittenInPlace) {
    const bool as_nobody = geteuid() == 0;
    const std::string calendar = Calendar(as_nobody);
    ASSERT_TRUE(kavo::test::WriteFile(calendar, kCalendar));
    HostRun run{{"add", record_}, as_nobody};
    if (as_nobody) {
        run = ToolsCopiedInto(root_ + "/tools", run);
        GiveToNobody();
    }
    ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);

    const Outcome added = RunKavoHost(run);
    EXPECT_EQ(added.status, 0) << added.output;
    EXPECT_NE(added.output.find("added"), std::string::npos) << added.output;
    const std::string text = kavo::test::ReadFile(calendar);
    EXPECT_NE(text.find("UID:first\r\n"), std::string::npos);
    EXPECT_NE(text.find("SUMMARY:Saved or told\r\n"), std::string::npos) << text;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(CommitFailure, ACalendarThatCannotBeWrittenIsReportedWithItsName) {
    const std::string calendar = Calendar(false);
    ASSERT_TRUE(kavo::test::WriteFile(calendar, kCalendar));
    // The limit lets the old calendar stand but no copy of it grow larger.
    const Outcome added = RunKavoHost({{"add", record_}, false, sizeof kCalendar + 16});
    EXPECT_EQ(added.status, 1) << added.output;
    EXPECT_NE(added.output.find("not saved"), std::string::npos) << added.output;
    EXPECT_NE(added.output.find("'" + calendar + "'"), std::string::npos) << added.output;
    EXPECT_NE(added.output.find("File too large"), std::string::npos) << added.output;
    EXPECT_EQ(kavo::test::ReadFile(calendar), kCalendar);
}

}  // namespace
