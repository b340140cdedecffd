// kavo-host run as a process against the built plug-in, in a fresh
// temporary LOCALAPPDATA with an empty registry file.
#ifndef KAVO_TESTS_HOST_KAVO_HOST_FIXTURE_H
#define KAVO_TESTS_HOST_KAVO_HOST_FIXTURE_H

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/vcal_test_util.h"

namespace hosttest {

namespace fs = std::filesystem;

// Runs a command-line program through the shell for Google Test cases and hands back its exit
// status and text. SetUp builds a private folder tree and points environment variables into it,
// which child processes inherit, so a run finds its calendar and registry file there. A test then
// seeds files through InstallCalendar and WriteFile and calls Run or RunSplit, both thin fronts
// for Launch. Files in that tree are what one run leaves for the next, until TearDown removes it.
struct RunResult {
    // Stays -1 when popen fails or the shell does not exit normally, which no exit status from 0
    // to 255 can equal.
    int status = -1;
    std::string output;  // stdout and stderr together; stdout alone from RunSplit
    std::string errors;  // stderr, from RunSplit
};

// An embedded quote closes the string, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'. An empty argument becomes '' and so still counts as one.
inline std::string Quote(const std::string &arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class KavoHost : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs this writable copy.
        std::string pattern = (fs::temp_directory_path() / "kavo-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        setenv("LOCALAPPDATA", root_.c_str(), 1);
        registry_ = WriteFile("registry.reg", "Windows Registry Editor Version 5.00\r\n");  // the defaults
        setenv("KAVO_REGISTRY", registry_.c_str(), 1);
        setenv("TZ", "UTC", 1);
        const passwd *pw = getpwuid(geteuid());
        calendar_ = root_ / "Microsoft/Windows Calendar/Calendars" / (std::string(pw->pw_name) + "'s Calendar.ics");
        fs::create_directories(calendar_.parent_path());
        sync_dir_ = (root_ / "sync").string();
        fs::create_directories(sync_dir_);
    }
    void TearDown() override { fs::remove_all(root_); }

    RunResult Run(const std::vector<std::string> &args) { return Launch(args, "", false); }
    // stdout and stderr apart; standard input from a file when given.
    RunResult RunSplit(const std::vector<std::string> &args, const std::string &input = "") {
        return Launch(args, input, true);
    }

    void InstallCalendar(const std::string &text) {
        FILE *f = fopen(calendar_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    void InstallEmptyCalendar() {
        InstallCalendar("BEGIN:VCALENDAR\r\nPRODID:-//Kavo Tests//EN\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n");
    }
    std::string Calendar() const { return vcaltest::ReadFile(calendar_.string()); }
    // A file in the temporary folder; its path.
    std::string WriteFile(const std::string &name, const std::string &text) {
        std::string path = (root_ / name).string();
        FILE *f = fopen(path.c_str(), "wb");
        // EXPECT, since ASSERT needs a function returning void.
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            fwrite(text.data(), 1, text.size(), f);
            fclose(f);
        }
        return path;
    }

    static std::string Sample(const std::string &rel) { return std::string(KAVO_SAMPLES_DIR) + "/" + rel; }

    fs::path root_, calendar_;
    std::string sync_dir_, registry_;

private:
    RunResult Launch(const std::vector<std::string> &args, const std::string &input, bool split) {
        std::string command = Quote(KAVO_HOST_PATH) + " --plugin " + Quote(KAVO_PLUGIN_PATH);
        for (const auto &a : args) command += " " + Quote(a);
        const std::string errors = (root_ / "stderr.txt").string();
        // popen gives back one stream, so split mode sends stderr to a file that is read after
        // pclose, when the shell has ended.
        command += split ? " 2>" + Quote(errors) : " 2>&1";
        // With /dev/null a command that reads standard input meets its end at once instead of
        // waiting on the terminal.
        command += " <" + Quote(input.empty() ? "/dev/null" : input);
        RunResult result;
        FILE *pipe = popen(command.c_str(), "r");
        if (!pipe) return result;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.output.append(buffer, n);
        int raw = pclose(pipe);
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (split) result.errors = vcaltest::ReadFile(errors);
        return result;
    }
};

}  // namespace hosttest

#endif
