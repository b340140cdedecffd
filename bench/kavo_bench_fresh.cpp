// kavo-bench-fresh --plugin SO --calendar ICS [--repetitions N] [--trace-level N]
//
// Operations as a host that starts anew makes them: every repetition runs in
// a new process, so that nothing a previous operation left in the process
// (the content hashes remembered in memory, the allocator's state) helps it.
// The parent makes the sandbox and never loads the plug-in; each repetition
// is a forked child that loads the plug-in (untimed, reported on its own as
// fresh/load), then times the operation by its own CPU time and wall clock
// and hands both back through a pipe. Process start and loading are thus
// outside every operation's time. Prints Google Benchmark's JSON layout, one
// entry per repetition and a median, so bench/run-benchmarks reads it like
// the store runs.
//
// Rows: fresh/load (dlopen and the table only), fresh/open_close,
// fresh/second_sync (Open, CL_Open, CL_Close, Close on a tracking folder that
// a first synchronisation in an earlier process filled, nothing changed) and
// fresh/read_by_id (Open, GetObjectById of the middle item, Close).
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/host/calendar_sandbox.h"
#include "bench/host/host_record.h"
#include "host/plugin/plugin_loader.h"
#include "host/plugin/result_names.h"

namespace {

constexpr uint32_t kStore = KAVO_STORE_CALENDAR;
constexpr uint8_t kAllKinds = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS;

struct Options {
    std::string plugin, calendar;
    int repetitions = 5;
    int trace_level = -1;
};

// What a child sends back: the operation's times, or why it failed.
struct Outcome {
    double cpu_seconds = 0, real_seconds = 0;
    char error[200] = "";
};

double Now(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The operation run in the child once the plug-in is loaded; returns an
// empty text on success, else what failed.
using Operation = std::function<std::string(const tKAVO_StoreInterface &)>;

std::string Failed(const char *operation, uint32_t result) {
    return std::string(operation) + " returned " + kavohost::ResultName(result);
}

// Runs one repetition in a forked child: loads the plug-in, then times op
// (the load itself when time_load is set).
Outcome RunInChild(const std::string &plugin_path, const Operation &op, bool time_load) {
    Outcome outcome;
    int fds[2];
    if (pipe(fds) != 0) {
        std::snprintf(outcome.error, sizeof outcome.error, "pipe failed");
        return outcome;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Outcome mine;
        kavohost::Plugin plugin;
        std::string error;
        const double cpu0 = Now(CLOCK_PROCESS_CPUTIME_ID), real0 = Now(CLOCK_MONOTONIC);
        if (!plugin.Load(plugin_path, error)) {
            error = "cannot load the plug-in: " + error;
        } else if (!time_load) {
            const double cpu1 = Now(CLOCK_PROCESS_CPUTIME_ID), real1 = Now(CLOCK_MONOTONIC);
            error = op(plugin.Table());
            mine.cpu_seconds = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu1;
            mine.real_seconds = Now(CLOCK_MONOTONIC) - real1;
        }
        if (time_load) {
            mine.cpu_seconds = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
            mine.real_seconds = Now(CLOCK_MONOTONIC) - real0;
        }
        std::snprintf(mine.error, sizeof mine.error, "%s", error.c_str());
        const ssize_t written = write(fds[1], &mine, sizeof mine);
        // The child leaves without destructors or exit handlers: the
        // sandbox and everything else belongs to the parent.
        _exit(written == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        std::snprintf(outcome.error, sizeof outcome.error, "fork failed");
        return outcome;
    }
    const ssize_t got = read(fds[0], &outcome, sizeof outcome);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof outcome))
        std::snprintf(outcome.error, sizeof outcome.error, "the child ended without a result (status %d)", status);
    return outcome;
}

std::string OpenClose(const tKAVO_StoreInterface &t) {
    if (const uint32_t r = t.Open(kStore); r != KAVO_OK) return Failed("winCal_Open", r);
    t.Close(kStore);
    return "";
}

std::string SyncSession(const tKAVO_StoreInterface &t, const std::u16string &folder) {
    if (const uint32_t r = t.Open(kStore); r != KAVO_OK) return Failed("winCal_Open", r);
    const uint32_t opened = t.CL_Open(kStore, kAllKinds, folder.c_str());
    const uint32_t closed = opened == KAVO_OK ? t.CL_Close(kStore) : opened;
    t.Close(kStore);
    if (opened != KAVO_OK) return Failed("winCal_CL_Open", opened);
    if (closed != KAVO_OK) return Failed("winCal_CL_Close", closed);
    return "";
}

std::string ReadById(const tKAVO_StoreInterface &t, const std::string &id) {
    if (const uint32_t r = t.Open(kStore); r != KAVO_OK) return Failed("winCal_Open", r);
    kavo::bench::HostRecord record;
    const uint32_t read = t.GetObjectById(kStore, id.c_str(), record.Get());
    record.Clear();
    t.Close(kStore);
    return read == KAVO_OK ? "" : Failed("winCal_GetObjectById", read);
}

// The identifier of the middle item, read in a child of its own so that
// the parent never loads the plug-in. Empty when it cannot be read.
std::string MiddleId(const std::string &plugin_path) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        kavohost::Plugin plugin;
        std::string error;
        std::vector<std::string> ids;
        if (plugin.Load(plugin_path, error) && plugin.Table().Open(kStore) == KAVO_OK) {
            char id[KAVO_OBJECT_ID_SIZE] = "";
            for (uint32_t r = plugin.Table().GetFirstObjectId(kStore, kAllKinds, id); r == KAVO_OK;
                 r = plugin.Table().GetNextObjectId(kStore, kAllKinds, id))
                ids.emplace_back(id);
            plugin.Table().Close(kStore);
        }
        char chosen[KAVO_OBJECT_ID_SIZE] = "";
        if (!ids.empty()) std::snprintf(chosen, sizeof chosen, "%s", ids[ids.size() / 2].c_str());
        const ssize_t written = write(fds[1], chosen, sizeof chosen);
        _exit(written == static_cast<ssize_t>(sizeof chosen) ? 0 : 1);
    }
    close(fds[1]);
    char chosen[KAVO_OBJECT_ID_SIZE] = "";
    if (child > 0 && read(fds[0], chosen, sizeof chosen) != static_cast<ssize_t>(sizeof chosen)) chosen[0] = '\0';
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    chosen[sizeof chosen - 1] = '\0';
    return chosen;
}

void PrintEntry(bool &first, const std::string &name, const char *run_type, const Outcome &o, int repetition) {
    std::printf("%s\n    {\"name\": \"%s\", \"run_name\": \"%s\", \"run_type\": \"%s\",", first ? "" : ",",
                name.c_str(), name.c_str(), run_type);
    if (std::strcmp(run_type, "aggregate") == 0)
        std::printf(" \"aggregate_name\": \"median\",");
    else
        std::printf(" \"repetition_index\": %d,", repetition);
    std::printf(" \"iterations\": 1, \"real_time\": %.6f, \"cpu_time\": %.6f, \"time_unit\": \"ms\"",
                o.real_seconds * 1e3, o.cpu_seconds * 1e3);
    if (o.error[0]) {
        std::string message(o.error);
        std::replace_if(
            message.begin(), message.end(), [](char c) { return c == '"' || c == '\\'; }, '\'');
        std::printf(", \"error_occurred\": true, \"error_message\": \"%s\"", message.c_str());
    }
    std::printf("}");
    first = false;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool TakeOptions(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        if (arg == "--plugin")
            options.plugin = argv[++i];
        else if (arg == "--calendar")
            options.calendar = argv[++i];
        else if (arg == "--repetitions")
            options.repetitions = std::atoi(argv[++i]);
        else if (arg == "--trace-level")
            options.trace_level = std::atoi(argv[++i]);
        else
            return false;
    }
    return !options.plugin.empty() && !options.calendar.empty() && options.repetitions > 0;
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    if (!TakeOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: kavo-bench-fresh --plugin SO --calendar ICS [--repetitions N] "
                     "[--trace-level N]\n");
        return 2;
    }
    kavo::bench::CalendarSandbox sandbox;
    std::string error;
    if (!sandbox.Create(options.calendar, error, options.trace_level)) {
        std::fprintf(stderr, "kavo-bench-fresh: %s\n", error.c_str());
        return 1;
    }
    const std::u16string folder = sandbox.FreshTrackingFolder();
    // The first synchronisation, in a process of its own, fills the folder
    // and stamps the file that the second ones find unchanged.
    const Outcome first = RunInChild(
        options.plugin, [&](const tKAVO_StoreInterface &t) { return SyncSession(t, folder); }, false);
    const std::string middle_id = MiddleId(options.plugin);

    struct Row {
        std::string name;
        Operation op;
        bool time_load = false;
        std::string setup_error;
    };
    const std::vector<Row> rows = {
        {"fresh/load", [](const tKAVO_StoreInterface &) { return std::string(); }, true, ""},
        {"fresh/open_close", OpenClose, false, ""},
        {"fresh/second_sync", [&](const tKAVO_StoreInterface &t) { return SyncSession(t, folder); }, false,
         first.error[0] ? std::string("first synchronisation: ") + first.error : ""},
        {"fresh/read_by_id", [&](const tKAVO_StoreInterface &t) { return ReadById(t, middle_id); }, false,
         middle_id.empty() ? "no identifier to read" : ""},
    };
    std::vector<std::vector<Outcome>> outcomes(rows.size());
    // Repetitions interleaved row by row, so a slow spell of a shared
    // machine falls on every row alike.
    for (int rep = 0; rep < options.repetitions; ++rep)
        for (size_t r = 0; r < rows.size(); ++r) {
            Outcome o;
            if (!rows[r].setup_error.empty())
                std::snprintf(o.error, sizeof o.error, "%s", rows[r].setup_error.c_str());
            else
                o = RunInChild(options.plugin, rows[r].op, rows[r].time_load);
            outcomes[r].push_back(o);
        }

    std::printf("{\"context\": {\"executable\": \"kavo-bench-fresh\"}, \"benchmarks\": [");
    bool first_entry = true;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<double> cpu, real;
        Outcome median;
        for (size_t i = 0; i < outcomes[r].size(); ++i) {
            const Outcome &o = outcomes[r][i];
            PrintEntry(first_entry, rows[r].name, "iteration", o, static_cast<int>(i));
            if (o.error[0]) {
                std::snprintf(median.error, sizeof median.error, "%s", o.error);
                continue;
            }
            cpu.push_back(o.cpu_seconds);
            real.push_back(o.real_seconds);
        }
        if (!cpu.empty()) {
            median.cpu_seconds = Median(cpu);
            median.real_seconds = Median(real);
        }
        PrintEntry(first_entry, rows[r].name, "aggregate", median, 0);
    }
    std::printf("\n]}\n");
    return 0;
}
