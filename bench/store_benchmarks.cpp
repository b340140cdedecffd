// The store's item operations driven through the operation table as a host
// drives them: open and close, a modify that rewrites the file, enumeration
// as records and as identifiers, the read of every item by identifier, and
// the search for every item by its record.
#include <strings.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "bench/host/host_record.h"
#include "bench/store_session.h"

namespace kavo::bench {

namespace {

constexpr uint32_t kStore = KAVO_STORE_CALENDAR;
constexpr uint8_t kAllKinds = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS;

void OpenClose(benchmark::State &state, BenchContext &context) {
    const tKAVO_StoreInterface &t = context.plugin.Table();
    context.sandbox.RestoreCalendar();
    const bool loaded = RequirePlugin(state, context);
    for (auto _ : state) {
        if (!loaded || !ExpectResult(state, "winCal_Open", t.Open(kStore))) break;
        if (!ExpectResult(state, "winCal_Close", t.Close(kStore))) break;
    }
    state.counters["items"] = context.items;
}

// What tells a rewritten file from the one before: a commit replaces the
// file (a new inode) or, written in place, changes its modification time.
// The time alone can stay the same within the file system's tick.
struct FileStamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator!=(const FileStamp &other) const {
        return inode != other.inode || modified.tv_sec != other.modified.tv_sec ||
               modified.tv_nsec != other.modified.tv_nsec;
    }
};

FileStamp StampOf(const std::filesystem::path &file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_mtim};
}

// Open, the first record read, one change made with it, close; the file put
// back untimed after each pass. The read is timed only when the change is a
// modify, where reading the item is part of the host's work.
enum class Change { kModify, kAdd };

void OpenChangeClose(benchmark::State &state, BenchContext &context, Change change) {
    const tKAVO_StoreInterface &t = context.plugin.Table();
    namespace fs = std::filesystem;
    const fs::path &file = context.sandbox.CalendarFile();
    const char *operation = change == Change::kModify ? "winCal_ModifyObject" : "winCal_AddObject";
    uint32_t rewrites = 0, iterations = 0;
    context.sandbox.RestoreCalendar();
    const bool loaded = RequirePlugin(state, context);
    for (auto _ : state) {
        if (!loaded) break;
        HostRecord record;
        const FileStamp before = StampOf(file);
        if (!ExpectResult(state, "winCal_Open", t.Open(kStore))) break;
        if (change == Change::kAdd) state.PauseTiming();
        const uint32_t read = t.GetFirstObject(kStore, kAllKinds, record.Get());
        if (change == Change::kAdd) state.ResumeTiming();
        char id[KAVO_OBJECT_ID_SIZE] = "";
        uint32_t changed = read;
        if (read == KAVO_OK)
            changed = change == Change::kModify ? t.ModifyObject(kStore, (*record).id, record.Get(), nullptr)
                                                : t.AddObject(kStore, record.Get(), id, nullptr);
        t.Close(kStore);
        if (!ExpectResult(state, "winCal_GetFirstObject", read)) break;
        if (!ExpectResult(state, operation, changed)) break;
        state.PauseTiming();
        ++iterations;
        if (StampOf(file) != before) ++rewrites;
        record.Clear();
        context.sandbox.RestoreCalendar();
        state.ResumeTiming();
    }
    state.counters["items"] = context.items;
    // 1 when every close rewrote the file, as a change should make it.
    if (iterations) state.counters["rewrote_file"] = double(rewrites) / iterations;
}

void OpenModifyClose(benchmark::State &state, BenchContext &context) {
    OpenChangeClose(state, context, Change::kModify);
}

// Open, one new item added (a copy of the first item's record, read
// untimed), close: the commit of an added item.
void OpenAddClose(benchmark::State &state, BenchContext &context) { OpenChangeClose(state, context, Change::kAdd); }

void EnumerateRecords(benchmark::State &state, BenchContext &context) {
    StoreSession session(state, context);
    const tKAVO_StoreInterface &t = context.plugin.Table();
    uint32_t seen = 0;
    for (auto _ : state) {
        if (!session.IsOpen()) break;
        PassBudget budget(context.budget_seconds);
        HostRecord record;
        seen = 0;
        uint32_t result = t.GetFirstObject(kStore, kAllKinds, record.Get());
        while (result == KAVO_OK) {
            ++seen;
            record.Clear();
            if (budget.Exceeded(state, seen, context.items)) break;
            result = t.GetNextObject(kStore, kAllKinds, record.Get());
        }
        if (result != KAVO_OK && !ExpectResult(state, "winCal_GetFirst/NextObject", result, KAVO_ERR_NO_MORE_OBJECTS))
            break;
    }
    state.counters["items"] = context.items;
    state.counters["seen"] = seen;
}

void EnumerateIds(benchmark::State &state, BenchContext &context) {
    StoreSession session(state, context);
    const tKAVO_StoreInterface &t = context.plugin.Table();
    uint32_t seen = 0;
    for (auto _ : state) {
        if (!session.IsOpen()) break;
        char id[KAVO_OBJECT_ID_SIZE];
        seen = 0;
        uint32_t result = t.GetFirstObjectId(kStore, kAllKinds, id);
        while (result == KAVO_OK) {
            ++seen;
            result = t.GetNextObjectId(kStore, kAllKinds, id);
        }
        if (!ExpectResult(state, "winCal_GetFirst/NextObjectId", result, KAVO_ERR_NO_MORE_OBJECTS)) break;
    }
    state.counters["items"] = context.items;
    state.counters["seen"] = seen;
}

// Every identifier, then every item read by its identifier: what a host
// does when it fetches the whole calendar by identifier.
void ReadAllById(benchmark::State &state, BenchContext &context) {
    StoreSession session(state, context);
    const tKAVO_StoreInterface &t = context.plugin.Table();
    uint32_t read = 0;
    for (auto _ : state) {
        if (!session.IsOpen()) break;
        std::vector<std::string> ids;
        ids.reserve(context.items);
        char id[KAVO_OBJECT_ID_SIZE];
        uint32_t result = t.GetFirstObjectId(kStore, kAllKinds, id);
        while (result == KAVO_OK) {
            ids.emplace_back(id);
            result = t.GetNextObjectId(kStore, kAllKinds, id);
        }
        if (!ExpectResult(state, "winCal_GetFirst/NextObjectId", result, KAVO_ERR_NO_MORE_OBJECTS)) break;
        PassBudget budget(context.budget_seconds);
        HostRecord record;
        read = 0;
        bool failed = false;
        for (const std::string &each : ids) {
            if (!ExpectResult(state, "winCal_GetObjectById", t.GetObjectById(kStore, each.c_str(), record.Get()))) {
                failed = true;
                break;
            }
            record.Clear();
            if (budget.Exceeded(state, ++read, context.items)) {
                failed = true;
                break;
            }
        }
        if (failed) break;
    }
    state.counters["items"] = context.items;
    state.counters["read"] = read;
}

// Every item searched for by its own record (start and summary), from the
// first search of a session on.
void FindAll(benchmark::State &state, BenchContext &context) {
    StoreSession session(state, context);
    const tKAVO_StoreInterface &t = context.plugin.Table();
    std::vector<HostRecord> records;
    if (session.IsOpen()) {
        HostRecord record;
        uint32_t result = t.GetFirstObject(kStore, kAllKinds, record.Get());
        while (result == KAVO_OK) {
            records.push_back(std::move(record));
            result = t.GetNextObject(kStore, kAllKinds, record.Get());
        }
        ExpectResult(state, "winCal_GetFirst/NextObject", result, KAVO_ERR_NO_MORE_OBJECTS);
    }
    uint32_t found_itself = 0, not_found = 0;
    for (auto _ : state) {
        if (!session.IsOpen()) break;
        // Every pass starts on a freshly opened store (untimed), so each one
        // includes what the first search of a session builds.
        state.PauseTiming();
        t.Close(kStore);
        const uint32_t opened = t.Open(kStore);
        state.ResumeTiming();
        if (!ExpectResult(state, "winCal_Open", opened)) break;
        PassBudget budget(context.budget_seconds);
        found_itself = not_found = 0;
        uint32_t done = 0;
        bool failed = false;
        for (HostRecord &record : records) {
            char id[KAVO_OBJECT_ID_SIZE] = "";
            const uint32_t result = t.FindObject(kStore, record.Get(), id);
            if (result == KAVO_OK && strcasecmp(id, (*record).id) == 0)
                ++found_itself;
            else if (result == KAVO_ERR_OBJECT_NOT_FOUND)
                ++not_found;
            else if (result != KAVO_OK && !ExpectResult(state, "winCal_FindObject", result)) {
                failed = true;
                break;
            }
            if (budget.Exceeded(state, ++done, context.items)) {
                failed = true;
                break;
            }
        }
        if (failed) break;
    }
    state.counters["items"] = context.items;
    // Items whose search found the item itself, and searches that found nothing.
    state.counters["found_itself"] = found_itself;
    state.counters["not_found"] = not_found;
}

}  // namespace

void RegisterStoreBenchmarks(BenchContext &context) {
    auto add = [&](const char *name, void (*fn)(benchmark::State &, BenchContext &)) {
        benchmark::RegisterBenchmark(name, [fn, &context](benchmark::State &s) { fn(s, context); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    add("store/open_close", OpenClose);
    add("store/open_modify_close", OpenModifyClose);
    add("store/open_add_close", OpenAddClose);
    add("store/enumerate_records", EnumerateRecords);
    add("store/enumerate_ids", EnumerateIds);
    add("store/read_all_by_id", ReadAllById);
    add("store/find_all", FindAll);
}

}  // namespace kavo::bench
