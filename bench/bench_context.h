// What every benchmark of one run shares: the loaded plug-in, the sandbox
// holding the calendar file, the file's bytes and its number of items, and
// the time budget for one pass over all items.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench/host/calendar_sandbox.h"
#include "host/plugin/plugin_loader.h"

namespace kavo::bench {

struct BenchContext {
    kavohost::Plugin plugin;
    CalendarSandbox sandbox;
    std::string calendar_bytes;
    uint32_t items = 0;           // VEVENT and VTODO children of the calendar
    double budget_seconds = 120;  // one pass over all items stops after this
    std::string load_error;       // why the plug-in is not loaded, if it is not
};

// False, with the benchmark marked failed, when the plug-in could not be
// loaded; the floors still run then.
bool RequirePlugin(benchmark::State &state, const BenchContext &context);

// Marks the benchmark failed with the operation's result code when it is
// not the expected one; returns whether it was.
bool ExpectResult(benchmark::State &state, const char *operation, uint32_t result, uint32_t expected = KAVO_OK);

// Stops a pass over all items that runs past the budget, so a quadratic
// operation on a large calendar reports instead of running for hours.
class PassBudget {
public:
    explicit PassBudget(double seconds);
    // True (and the benchmark marked failed) once the budget is spent.
    bool Exceeded(benchmark::State &state, uint32_t done, uint32_t total);

private:
    std::chrono::steady_clock::time_point deadline_;
    double seconds_;
};

// Number of VEVENT and VTODO children, as libical parses the bytes.
uint32_t CountItems(const std::string &bytes);

void RegisterFloorBenchmarks(BenchContext &context);
void RegisterStoreBenchmarks(BenchContext &context);
void RegisterSyncBenchmarks(BenchContext &context);

}  // namespace kavo::bench
