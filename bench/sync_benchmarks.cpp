// Change tracking as a host runs it: whole sessions (open, change tracking
// opened and closed, close) for a first synchronisation and a second one
// with nothing changed, and their parts: the first CL_Open into an empty
// tracking folder (every item hashed and recorded), a second one, and
// closing change tracking after a first one.
#include "bench/store_session.h"

namespace kavo::bench {

namespace {

constexpr uint32_t kStore = KAVO_STORE_CALENDAR;
constexpr uint8_t kAllKinds = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS;

// Every iteration is a first CL_Open on the original file: the store is
// reopened on the original bytes (untimed), so each one hashes, stamps and
// records items that carry no hash yet, at every size alike. Without the
// reopen only the first iteration would stamp anything, and the small
// calendars, timed over many iterations, would be measured on less work.
void FirstSync(benchmark::State &state, BenchContext &context) {
    StoreSession session(state, context);
    const tKAVO_StoreInterface &t = context.plugin.Table();
    bool open = session.IsOpen();
    for (auto _ : state) {
        if (!open) break;
        state.PauseTiming();
        t.Close(kStore);
        open = context.sandbox.RestoreCalendar() && ExpectResult(state, "winCal_Open", t.Open(kStore));
        const std::u16string folder = context.sandbox.FreshTrackingFolder();
        state.ResumeTiming();
        if (!open) break;
        const uint32_t opened = t.CL_Open(kStore, kAllKinds, folder.c_str());
        state.PauseTiming();
        if (opened == KAVO_OK) t.CL_Close(kStore);
        state.ResumeTiming();
        if (!ExpectResult(state, "winCal_CL_Open", opened)) break;
    }
    state.counters["items"] = context.items;
}

// CL_Open again with nothing changed, as a host's next session makes it:
// the store opened anew (untimed) on the file the first synchronisation
// wrote, then CL_Open on the same tracking folder.
void SecondSync(benchmark::State &state, BenchContext &context) {
    StoreSession session(state, context);
    const tKAVO_StoreInterface &t = context.plugin.Table();
    const std::u16string folder = context.sandbox.FreshTrackingFolder();
    bool ready = session.IsOpen() &&
                 ExpectResult(state, "winCal_CL_Open (first)", t.CL_Open(kStore, kAllKinds, folder.c_str())) &&
                 ExpectResult(state, "winCal_CL_Close (first)", t.CL_Close(kStore));
    for (auto _ : state) {
        if (!ready) break;
        state.PauseTiming();
        t.Close(kStore);
        ready = ExpectResult(state, "winCal_Open", t.Open(kStore));
        state.ResumeTiming();
        if (!ready) break;
        const uint32_t opened = t.CL_Open(kStore, kAllKinds, folder.c_str());
        state.PauseTiming();
        if (opened == KAVO_OK) t.CL_Close(kStore);
        state.ResumeTiming();
        if (!ExpectResult(state, "winCal_CL_Open", opened)) break;
    }
    state.counters["items"] = context.items;
}

// Every iteration closes a first synchronisation of the original file: the
// store is reopened on the original bytes (untimed), so each close purges a
// log of one entry per item, rewrites the calendar with its new hashes and
// writes the object log. Without the reopen only the first iteration would
// have anything to commit.
void CloseAfterFirstSync(benchmark::State &state, BenchContext &context) {
    StoreSession session(state, context);
    const tKAVO_StoreInterface &t = context.plugin.Table();
    bool open = session.IsOpen();
    for (auto _ : state) {
        if (!open) break;
        state.PauseTiming();
        t.Close(kStore);
        open = context.sandbox.RestoreCalendar() && ExpectResult(state, "winCal_Open", t.Open(kStore));
        const std::u16string folder = context.sandbox.FreshTrackingFolder();
        const uint32_t opened = open ? t.CL_Open(kStore, kAllKinds, folder.c_str()) : KAVO_ERR_FAILED;
        state.ResumeTiming();
        if (!open || !ExpectResult(state, "winCal_CL_Open", opened)) break;
        if (!ExpectResult(state, "winCal_CL_Close", t.CL_Close(kStore))) break;
    }
    state.counters["items"] = context.items;
}

// One whole host session on the folder: Open, CL_Open, CL_Close, Close.
// False (the benchmark marked failed) when an operation fails.
bool SyncSession(benchmark::State &state, const tKAVO_StoreInterface &t, const std::u16string &folder) {
    if (!ExpectResult(state, "winCal_Open", t.Open(kStore))) return false;
    const uint32_t opened = t.CL_Open(kStore, kAllKinds, folder.c_str());
    const uint32_t closed = opened == KAVO_OK ? t.CL_Close(kStore) : opened;
    t.Close(kStore);
    return ExpectResult(state, "winCal_CL_Open", opened) && ExpectResult(state, "winCal_CL_Close", closed);
}

// A host's whole first synchronisation of the original file: Open, CL_Open
// on an empty tracking folder, CL_Close (the calendar rewritten with its
// hashes, the logs written), Close. The file is put back untimed.
void FirstSyncSession(benchmark::State &state, BenchContext &context) {
    const tKAVO_StoreInterface &t = context.plugin.Table();
    context.sandbox.RestoreCalendar();
    const bool loaded = RequirePlugin(state, context);
    for (auto _ : state) {
        if (!loaded) break;
        state.PauseTiming();
        const std::u16string folder = context.sandbox.FreshTrackingFolder();
        state.ResumeTiming();
        if (!SyncSession(state, t, folder)) break;
        state.PauseTiming();
        context.sandbox.RestoreCalendar();
        state.ResumeTiming();
    }
    state.counters["items"] = context.items;
}

// The same session again once the first has been made (untimed), with
// nothing changed since: Open, CL_Open, CL_Close, Close.
void SecondSyncSession(benchmark::State &state, BenchContext &context) {
    const tKAVO_StoreInterface &t = context.plugin.Table();
    context.sandbox.RestoreCalendar();
    const std::u16string folder = context.sandbox.FreshTrackingFolder();
    bool ready = RequirePlugin(state, context) && ExpectResult(state, "winCal_Open (first)", t.Open(kStore));
    if (ready) {
        ready = ExpectResult(state, "winCal_CL_Open (first)", t.CL_Open(kStore, kAllKinds, folder.c_str())) &&
                ExpectResult(state, "winCal_CL_Close (first)", t.CL_Close(kStore));
        t.Close(kStore);
    }
    for (auto _ : state) {
        if (!ready) break;
        if (!SyncSession(state, t, folder)) break;
    }
    state.counters["items"] = context.items;
    context.sandbox.RestoreCalendar();
}

}  // namespace

void RegisterSyncBenchmarks(BenchContext &context) {
    auto add = [&](const char *name, void (*fn)(benchmark::State &, BenchContext &)) {
        benchmark::RegisterBenchmark(name, [fn, &context](benchmark::State &s) { fn(s, context); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    add("sync/first_sync", FirstSyncSession);
    add("sync/second_sync", SecondSyncSession);
    add("sync/first_cl_open", FirstSync);
    add("sync/second_cl_open", SecondSync);
    add("sync/cl_close", CloseAfterFirstSync);
}

}  // namespace kavo::bench
