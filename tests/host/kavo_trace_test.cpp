// kavo-trace run as a user would: a child process on a private loopback
// address, fed with well-formed and malformed datagrams.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "tests/support/udp_listener.h"

using kavo::test::SendDatagram;
using kavo::test::UdpListener;

namespace {

struct Finished {
    int status = -1;  // exit status, or -1 when killed by a signal
    std::string out;
    std::string err;
};

class TraceProcess {
public:
    explicit TraceProcess(std::vector<std::string> args) {
        int pipe_fds[2], err_fds[2];
        if (pipe(pipe_fds) != 0) return;
        if (pipe(err_fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(pipe_fds[1], 1);
            dup2(err_fds[1], 2);
            close(pipe_fds[0]);
            close(pipe_fds[1]);
            close(err_fds[0]);
            close(err_fds[1]);
            std::vector<char *> argv{const_cast<char *>(KAVO_TRACE_PATH)};
            for (auto &a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(KAVO_TRACE_PATH, argv.data());
            _exit(127);
        }
        close(pipe_fds[1]);
        close(err_fds[1]);
        out_fd_ = pipe_fds[0];
        err_fd_ = err_fds[0];
    }
    ~TraceProcess() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_fd_ >= 0) close(out_fd_);
        if (err_fd_ >= 0) close(err_fd_);
    }
    pid_t pid() const { return pid_; }

    Finished Finish() {
        Finished run;
        char buffer[4096];
        ssize_t n;
        while ((n = read(out_fd_, buffer, sizeof buffer)) > 0) run.out.append(buffer, size_t(n));
        while ((n = read(err_fd_, buffer, sizeof buffer)) > 0) run.err.append(buffer, size_t(n));
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    bool waited_ = false;
};

// A loopback address with port 37926 free, found by binding it briefly.
uint32_t FreeAddress() {
    UdpListener probe;
    return probe.ok() ? probe.station() : 0;
}

std::string Dotted(uint32_t address) {
    in_addr a{htonl(address)};
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &a, text, sizeof text);
}

// True when the kernel's table of UDP sockets holds one bound to
// address:37926. Reading the table, rather than trying to bind the port,
// never takes the port from under the monitor while it starts.
bool IsBound(uint32_t address) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // column titles
    while (std::getline(table, line)) {
        unsigned slot, local_address, local_port;
        if (std::sscanf(line.c_str(), " %u: %X:%X", &slot, &local_address, &local_port) == 3 &&
            local_address == htonl(address) && local_port == 37926)
            return true;
    }
    return false;
}

// True once the monitor is listening on address:37926.
bool WaitUntilBound(uint32_t address) {
    for (int i = 0; i < 1000; ++i) {
        if (IsBound(address)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string Datagram(const std::string &text, uint16_t length_field) {
    std::string bytes = {0, 0, char(length_field & 0xFF), char(length_field >> 8), 0, 0, 0, 0};
    return bytes + text;
}
std::string Datagram(const std::string &text) { return Datagram(text, uint16_t(text.size())); }

TEST(KavoTrace, PrintsLinesAndReportsMalformedDatagrams) {
    uint32_t address = FreeAddress();
    ASSERT_NE(address, 0u);
    TraceProcess monitor({"--bind", Dotted(address), "--count", "6", "--timeout", "20"});
    ASSERT_TRUE(WaitUntilBound(address));
    const std::string sent[] = {
        Datagram("ZIZAROZIVE:  winCal_Open"),
        std::string("\x00\x00\x03", 3),  // shorter than the header
        Datagram("abc", 9),              // length field too large
        Datagram("abcdef", 2),           // length field too small
        Datagram("red \x1b[31m\\"),      // control bytes are shown, not passed on
        Datagram(""),                    // an empty line is still a line
    };
    for (const auto &bytes : sent) {
        ASSERT_TRUE(SendDatagram(address, 37926, bytes));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // keep the order
    }
    Finished run = monitor.Finish();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "ZIZAROZIVE:  winCal_Open\n"
              "malformed: shorter than the 8-byte header (3 bytes)\n"
              "malformed: length field 9 but 3 text bytes\n"
              "malformed: length field 2 but 6 text bytes\n"
              "red \\x1B[31m\\\\\n"
              "\n");
    EXPECT_EQ(run.err, "kavo-trace: stopped after 6 datagrams (--count)\n");
}

TEST(KavoTrace, TimestampsNameTheSender) {
    uint32_t address = FreeAddress();
    TraceProcess monitor({"--bind", Dotted(address), "--count", "1", "--timestamps", "--timeout", "20"});
    ASSERT_TRUE(WaitUntilBound(address));
    ASSERT_TRUE(SendDatagram(address, 37926, Datagram("hello")));
    Finished run = monitor.Finish();
    EXPECT_EQ(run.status, 0);
    // "YYYY-MM-DD HH:MM:SS.mmm 127.0.0.1:PORT  hello"
    ASSERT_GT(run.out.size(), 24u);
    EXPECT_EQ(run.out[4], '-');
    EXPECT_EQ(run.out[19], '.');
    EXPECT_NE(run.out.find(" 127.0.0.1:"), std::string::npos);
    EXPECT_TRUE(run.out.ends_with("  hello\n")) << run.out;
}

// Each way of stopping has its exit status and says why on standard error.
TEST(KavoTrace, StopsOnTimeoutAndOnSigintSayingWhy) {
    {
        TraceProcess idle({"--bind", Dotted(FreeAddress()), "--timeout", "0.2"});
        Finished run = idle.Finish();
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "kavo-trace: stopped after the timeout of 0.2 seconds, 0 datagrams received\n");
    }
    {
        TraceProcess short_of_count({"--bind", Dotted(FreeAddress()), "--count", "2", "--timeout", "0.2"});
        Finished run = short_of_count.Finish();
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "kavo-trace: the timeout of 0.2 seconds came after 0 of 2 datagrams (--count)\n");
    }
    uint32_t address = FreeAddress();
    TraceProcess interrupted({"--bind", Dotted(address)});
    ASSERT_TRUE(WaitUntilBound(address));
    kill(interrupted.pid(), SIGINT);
    Finished run = interrupted.Finish();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "kavo-trace: stopped by SIGINT, 0 datagrams received\n");
}

TEST(KavoTrace, OptionsAreChecked) {
    // clang-format off
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "0"}, {"--port", "70000"}, {"--port", "x"}, {"--bind", "localhost"},
        {"--count", "0"}, {"--count", "1.5"}, {"--timeout", "-1"}, {"--bogus"}, {"--port"}};
    // clang-format on
    for (const auto &args : bad) {
        TraceProcess p(args);
        EXPECT_EQ(p.Finish().status, 2) << args[0];
    }
    TraceProcess help({"--help"});
    Finished run = help.Finish();
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: kavo-trace"), std::string::npos);
}

}  // namespace
