// kavo-trace: receives the plug-in's trace datagrams on UDP and prints one
// line per datagram.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "host/trace/trace_datagram.h"

namespace {

// Written in the handler and read by the receive loop; volatile sig_atomic_t is a type that a
// handler may write portably.
volatile sig_atomic_t g_stop = 0;  // the signal that stopped the monitor, 0 while none
// Does no more than store the number, since few library functions may be called in a signal
// handler. The message is left to main.
void OnSignal(int signal) { g_stop = signal; }

// The parser accepts no 0 for count or timeout, so 0 there means that the option was not given.
struct Options {
    uint16_t port = 37926;
    std::string bind = "127.0.0.1";
    bool timestamps = false;
    long count = 0;      // 0: no limit
    double timeout = 0;  // seconds; 0: none
};

void Usage(FILE *out) {
    std::fputs(
        "usage: kavo-trace [--port N] [--bind ADDRESS] [--timestamps] [--count N] [--timeout SECONDS]\n"
        "\n"
        "Receives the calendar plug-in's trace datagrams and prints one line each.\n"
        "  --port N           UDP port to listen on (default 37926)\n"
        "  --bind ADDRESS     IPv4 address to listen on (default 127.0.0.1; 0.0.0.0 for all)\n"
        "  --timestamps       prefix each line with the local time and the sender\n"
        "  --count N          stop after N datagrams (malformed ones count)\n"
        "  --timeout SECONDS  stop after that many seconds\n"
        "  --help             this text\n"
        "  --version          the version of kavo-trace\n"
        "\n"
        "Malformed datagrams are reported as \"malformed: ...\" lines. Control bytes in a\n"
        "text are shown as \\xNN. On stopping, one line on standard error says why.\n"
        "Exit status: 0 when stopped by --count, --timeout or SIGINT/SIGTERM; 1 when\n"
        "--count was given and the timeout came first, or on a socket error; 2 for bad\n"
        "options.\n",
        out);
}

bool ParseNumber(const char *text, double low, double high, double &out) {
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an older error would otherwise
    // refuse a good number.
    errno = 0;
    double value = std::strtod(text, &end);
    // end == text means that no number was found, and a character left at end refuses input such
    // as "80x". out keeps its value on failure.
    if (errno || end == text || *end || value < low || value > high) return false;
    out = value;
    return true;
}

// 0 ok, 1 help or version shown, 2 bad option.
int ParseOptions(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i on to the value, so the loop does not take it for an option. Null when the
        // option is the last argument.
        auto next = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        double number = 0;
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            // Parsing ends here, so options after --help are not looked at.
            return 1;
        } else if (arg == "--version") {
            std::fputs("kavo-trace " KAVO_VERSION "\n", stdout);
            return 1;
        } else if (arg == "--timestamps") {
            options.timestamps = true;
        } else if (arg == "--port") {
            const char *v = next();
            // ParseNumber accepts fractions, so the comparison with the truncated value refuses
            // 80.5, which becomes 80. The test for null has to come first.
            if (!v || !ParseNumber(v, 1, 65535, number) || number != static_cast<long>(number)) {
                std::fprintf(stderr, "kavo-trace: --port needs a number from 1 to 65535\n");
                return 2;
            }
            options.port = static_cast<uint16_t>(number);
        } else if (arg == "--bind") {
            const char *v = next();
            in_addr probe{};
            if (!v || inet_pton(AF_INET, v, &probe) != 1) {
                std::fprintf(stderr, "kavo-trace: --bind needs an IPv4 address\n");
                return 2;
            }
            options.bind = v;
        } else if (arg == "--count") {
            const char *v = next();
            if (!v || !ParseNumber(v, 1, 1e9, number) || number != static_cast<long>(number)) {
                std::fprintf(stderr, "kavo-trace: --count needs a positive whole number\n");
                return 2;
            }
            options.count = static_cast<long>(number);
        } else if (arg == "--timeout") {
            const char *v = next();
            // Fractions are allowed here, so 0.5 waits half a second.
            if (!v || !ParseNumber(v, 0.001, 1e7, number)) {
                std::fprintf(stderr, "kavo-trace: --timeout needs a positive number of seconds\n");
                return 2;
            }
            options.timeout = number;
        } else {
            std::fprintf(stderr, "kavo-trace: unknown option '%s' (see --help)\n", arg.c_str());
            return 2;
        }
    }
    return 0;
}

std::string Prefix(const sockaddr_in &from) {
    using namespace std::chrono;
    // Seconds and milliseconds both come from this one reading, so the two parts of the stamp
    // belong to the same moment.
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // The "?" is printed if the address cannot be converted.
    char address[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
    char out[96];
    std::snprintf(out, sizeof out, "%s.%03lld %s:%u  ", stamp, static_cast<long long>(millis), address,
                  static_cast<unsigned>(ntohs(from.sin_port)));
    return out;
}

// One line on standard error: what ended the monitor, and how many
// datagrams came. Socket errors have their own message.
void SayWhyStopped(const Options &options, long received, bool timed_out, int signal) {
    std::string what = std::to_string(received) + (received == 1 ? " datagram" : " datagrams");
    // The timeout is tested before the signal, so it is the reason given when both occurred. With
    // --count it has its own text, because it then means failure. When neither applies, only a
    // reached count can have ended the loop without an error.
    if (timed_out && options.count > 0)
        std::fprintf(stderr, "kavo-trace: the timeout of %g seconds came after %ld of %ld datagrams (--count)\n",
                     options.timeout, received, options.count);
    else if (timed_out)
        std::fprintf(stderr, "kavo-trace: stopped after the timeout of %g seconds, %s received\n", options.timeout,
                     what.c_str());
    else if (signal)
        std::fprintf(stderr, "kavo-trace: stopped by %s, %s received\n", signal == SIGINT ? "SIGINT" : "SIGTERM",
                     what.c_str());
    else
        std::fprintf(stderr, "kavo-trace: stopped after %s (--count)\n", what.c_str());
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    // Help and version end with status 0, a bad option with 2.
    if (int parsed = ParseOptions(argc, argv, options)) return parsed == 1 ? 0 : 2;

    struct sigaction action {};
    action.sa_handler = OnSignal;  // no SA_RESTART: poll returns with EINTR
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("kavo-trace: socket");
        return 1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(options.port);
    // The result needs no check: the address is either the default or text that ParseOptions has
    // already put through inet_pton.
    inet_pton(AF_INET, options.bind.c_str(), &local.sin_addr);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        // errno is read before close, which could change it.
        std::fprintf(stderr, "kavo-trace: cannot listen on %s:%u: %s\n", options.bind.c_str(),
                     static_cast<unsigned>(options.port), std::strerror(errno));
        ::close(fd);
        return 1;
    }
    // Output to a pipe or file is fully buffered by default, which would hold lines back; line
    // buffering passes each one on as it ends. It has to be set before anything is written to
    // stdout.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    using Clock = std::chrono::steady_clock;
    // A steady clock keeps the deadline in place when the system time is changed. Without
    // --timeout the deadline is not consulted.
    const auto deadline = Clock::now() +
                          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.timeout));
    // Larger than the biggest UDP payload over IPv4, 65507 bytes, so no datagram is cut short.
    std::vector<uint8_t> buffer(65536);
    long received = 0;
    int status = 0;
    bool timed_out = false;
    while (!g_stop && (options.count == 0 || received < options.count)) {
        // -1 lets poll wait without limit.
        int wait_ms = -1;
        if (options.timeout > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // Fractions of a millisecond are cut off, so with 0.4 ms left the count is 0 and the
            // time is taken as over.
            if (left.count() <= 0) {
                // A full count ends the loop at its condition before this is reached, so with
                // --count a timeout means that datagrams are still lacking.
                status = options.count > 0 ? 1 : 0;
                timed_out = true;
                break;
            }
            wait_ms = static_cast<int>(left.count());
        }
        pollfd ready{fd, POLLIN, 0};
        int n = ::poll(&ready, 1, wait_ms);
        if (n < 0) {
            // Goes back to the loop condition, which sees g_stop if one of the handled signals
            // interrupted the wait.
            if (errno == EINTR) continue;
            std::perror("kavo-trace: poll");
            status = 1;
            break;
        }
        if (n == 0) continue;  // the deadline is checked above
        sockaddr_in from{};
        // recvfrom overwrites the size, so it is set afresh for each datagram.
        socklen_t from_size = sizeof from;
        ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&from), &from_size);
        // Zero is not an error or an end: UDP allows empty datagrams, and ReadDatagram reports one
        // as shorter than the header.
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            std::perror("kavo-trace: recvfrom");
            status = 1;
            break;
        }
        // Counted before it is decoded, so malformed datagrams use up --count too.
        ++received;
        auto view = kavo::trace::ReadDatagram(buffer.data(), static_cast<size_t>(got));
        std::string prefix = options.timestamps ? Prefix(from) : std::string();
        // The text is passed as an argument and not as the format, so a '%' in it is harmless. A
        // zero byte has become \x00 by now and cannot end the string early.
        if (view.valid)
            std::printf("%s%s\n", prefix.c_str(), view.text.c_str());
        else
            std::printf("%smalformed: %s\n", prefix.c_str(), view.problem.c_str());
    }
    ::close(fd);
    // Puts the last lines out before the closing message, which goes to standard error.
    std::fflush(stdout);
    // A timeout with --count has status 1 but still needs its line; other failures have already
    // printed their own.
    if (timed_out || status == 0) SayWhyStopped(options, received, timed_out, g_stop);
    return status;
}
