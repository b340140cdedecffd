// kavo-bench-store --plugin SO --calendar ICS [--budget SECONDS] [--trace-level N]
//                  [benchmark flags]
//
// One process, one calendar store, as in a host: copies the calendar into a
// sandbox, loads the plug-in with dlopen and runs the libical floors and the
// plug-in's operations on that one file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_context.h"

namespace {

struct Options {
    std::string plugin, calendar;
    double budget = 120;
    int trace_level = -1;  // -1: the plug-in's default
};

// Picks out this program's own flags and closes the gaps in argv, so that benchmark::Initialize
// later sees just the program name and what was not taken here. A flag given twice keeps its last
// value.
bool TakeOptions(int &argc, char **argv, Options &options) {
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag that ends the command line has no value to take and stays in argv with the rest.
        const bool has_value = i + 1 < argc;
        if (arg == "--plugin" && has_value)
            options.plugin = argv[++i];
        else if (arg == "--calendar" && has_value)
            options.calendar = argv[++i];
        else if (arg == "--budget" && has_value)
            options.budget = std::atof(argv[++i]);
        else if (arg == "--trace-level" && has_value)
            options.trace_level = std::atoi(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    // Writing in place fits, as rest never holds more entries than argv did: "prog --plugin a.so
    // --calendar b.ics --benchmark_filter=x" goes from argc 6 to 2.
    for (size_t i = 0; i < rest.size(); ++i) argv[i] = rest[i];
    argc = static_cast<int>(rest.size());
    // atof gives 0 for text that is not a number, so "--budget abc" is refused here too.
    return !options.plugin.empty() && !options.calendar.empty() && options.budget > 0;
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    if (!TakeOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: kavo-bench-store --plugin SO --calendar ICS [--budget SECONDS] "
                     "[--trace-level N] [--benchmark_...]\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);

    // The registered store benchmarks keep a reference to this object, so it has to outlive
    // RunSpecifiedBenchmarks.
    kavo::bench::BenchContext context;
    context.budget_seconds = options.budget;
    std::string error;
    if (!context.sandbox.Create(options.calendar, error, options.trace_level)) {
        std::fprintf(stderr, "kavo-bench-store: %s\n", error.c_str());
        return 1;
    }
    {
        std::ifstream in(options.calendar, std::ios::binary);
        context.calendar_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Counts from the bytes just read, so it must follow the read.
    context.items = kavo::bench::CountItems(context.calendar_bytes);
    // A failed load does not end the run: the reason is kept, never empty, and the benchmarks are
    // still registered.
    if (!context.plugin.Load(options.plugin, error)) {
        std::fprintf(stderr, "kavo-bench-store: cannot load the plug-in: %s\n", error.c_str());
        context.load_error = error.empty() ? "unknown reason" : error;
    }
    kavo::bench::RegisterFloorBenchmarks(context);
    kavo::bench::RegisterStoreBenchmarks(context);
    kavo::bench::RegisterSyncBenchmarks(context);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
