/*
 * Reports a wrong result code, a missing plug-in or a spent time budget to Google Benchmark
 * through SkipWithError. That call does not leave the running function, so callers must act on the
 * returned value: the two checks return true to go on, Exceeded returns true to stop.
 */
#include "bench/bench_context.h"

#include "host/plugin/result_names.h"

#include <cstdio>

namespace kavo::bench {

bool ExpectResult(benchmark::State &state, const char *operation, uint32_t result, uint32_t expected) {
    if (result == expected) return true;
    state.SkipWithError((std::string(operation) + " returned " + kavohost::ResultName(result)).c_str());
    return false;
}

bool RequirePlugin(benchmark::State &state, const BenchContext &context) {
    if (context.load_error.empty()) return true;
    state.SkipWithError(("plug-in not loaded: " + context.load_error).c_str());
    return false;
}

PassBudget::PassBudget(double seconds)
    : deadline_(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(seconds))),
      seconds_(seconds) {}

bool PassBudget::Exceeded(benchmark::State &state, uint32_t done, uint32_t total) {
    // The clock is read only when done is a multiple of 64, to keep its cost off the items: 0 and
    // 64 can stop the pass, 63 and 65 cannot.
    if ((done & 63u) != 0 || std::chrono::steady_clock::now() < deadline_) return false;
    char message[160];
    std::snprintf(message, sizeof message, "budget of %.0f s spent after %u of %u items", seconds_, done, total);
    state.SkipWithError(message);
    state.counters["done_items"] = done;
    return true;
}

}  // namespace kavo::bench
