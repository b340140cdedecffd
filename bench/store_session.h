// The calendar store kept open for the length of one benchmark (opened and
// closed outside the timed part), for operations that need an open store.
#pragma once

#include "bench/bench_context.h"

namespace kavo::bench {

class StoreSession {
public:
    StoreSession(benchmark::State &state, BenchContext &context);
    ~StoreSession();
    StoreSession(const StoreSession &) = delete;
    StoreSession &operator=(const StoreSession &) = delete;

    bool IsOpen() const { return open_; }

private:
    BenchContext &context_;
    bool open_ = false;
};

}  // namespace kavo::bench
