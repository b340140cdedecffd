// What the plug-in cannot go below on the same file: reading its bytes,
// libical parsing them and serialising the tree, serialising every item
// with a SHA-1 over each item's bytes, the three together, and a walk over
// every item's UID.
#include <libical/ical.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <memory>

#include "bench/bench_context.h"

namespace kavo::bench {

namespace {

struct ComponentFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

struct CharFree {
    void operator()(char *p) const { std::free(p); }
};
using OwnedText = std::unique_ptr<char, CharFree>;

// The whole file in one read of its size: the I/O floor.
std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

icalcomponent *CalendarOf(icalcomponent *root) {
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) return root;
    return icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
}

bool IsItem(icalcomponent *c) {
    const icalcomponent_kind kind = icalcomponent_isa(c);
    return kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT;
}

void ReadBytes(benchmark::State &state, BenchContext &context) {
    for (auto _ : state) {
        std::string bytes = ReadFile(context.sandbox.CalendarFile());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["items"] = context.items;
}

void ParseSerialise(benchmark::State &state, BenchContext &context) {
    for (auto _ : state) {
        const std::string bytes = ReadFile(context.sandbox.CalendarFile());
        ComponentPtr root(icalparser_parse_string(bytes.c_str()));
        if (!root) {
            state.SkipWithError("libical could not parse the calendar");
            break;
        }
        OwnedText text(icalcomponent_as_ical_string_r(root.get()));
        benchmark::DoNotOptimize(text.get());
    }
    state.counters["items"] = context.items;
}

// Serialises every item of the calendar and takes a SHA-1 over each: what
// the content-hash pass cannot go below.
void HashEveryItem(icalcomponent *calendar) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
        if (!IsItem(c)) continue;
        OwnedText text(icalcomponent_as_ical_string_r(c));
        SHA1(reinterpret_cast<const unsigned char *>(text.get()), std::strlen(text.get()), digest);
        benchmark::DoNotOptimize(digest);
    }
}

void SerialiseSha1(benchmark::State &state, BenchContext &context) {
    ComponentPtr root(icalparser_parse_string(context.calendar_bytes.c_str()));
    icalcomponent *calendar = root ? CalendarOf(root.get()) : nullptr;
    if (!calendar) state.SkipWithError("libical could not parse the calendar");
    for (auto _ : state) {
        HashEveryItem(calendar);
    }
    state.counters["items"] = context.items;
}

// What a first synchronisation cannot go below: reading and parsing the
// file, serialising every item with a SHA-1 over it, and serialising the
// whole tree for the rewrite.
void ParseSerialiseSha1(benchmark::State &state, BenchContext &context) {
    for (auto _ : state) {
        const std::string bytes = ReadFile(context.sandbox.CalendarFile());
        ComponentPtr root(icalparser_parse_string(bytes.c_str()));
        icalcomponent *calendar = root ? CalendarOf(root.get()) : nullptr;
        if (!calendar) {
            state.SkipWithError("libical could not parse the calendar");
            break;
        }
        HashEveryItem(calendar);
        OwnedText text(icalcomponent_as_ical_string_r(root.get()));
        benchmark::DoNotOptimize(text.get());
    }
    state.counters["items"] = context.items;
}

// What listing every identifier cannot go below: a walk over the parsed
// tree reading each item's UID.
void WalkUids(benchmark::State &state, BenchContext &context) {
    ComponentPtr root(icalparser_parse_string(context.calendar_bytes.c_str()));
    icalcomponent *calendar = root ? CalendarOf(root.get()) : nullptr;
    if (!calendar) state.SkipWithError("libical could not parse the calendar");
    for (auto _ : state) {
        for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
            if (!IsItem(c)) continue;
            icalproperty *uid = icalcomponent_get_first_property(c, ICAL_UID_PROPERTY);
            benchmark::DoNotOptimize(uid ? icalproperty_get_uid(uid) : nullptr);
        }
    }
    state.counters["items"] = context.items;
}

}  // namespace

uint32_t CountItems(const std::string &bytes) {
    ComponentPtr root(icalparser_parse_string(bytes.c_str()));
    icalcomponent *calendar = root ? CalendarOf(root.get()) : nullptr;
    uint32_t items = 0;
    if (!calendar) return 0;
    for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT))
        items += IsItem(c) ? 1 : 0;
    return items;
}

void RegisterFloorBenchmarks(BenchContext &context) {
    auto add = [&](const char *name, void (*fn)(benchmark::State &, BenchContext &)) {
        benchmark::RegisterBenchmark(name, [fn, &context](benchmark::State &s) { fn(s, context); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    add("floor/read_bytes", ReadBytes);
    add("floor/parse_serialise", ParseSerialise);
    add("floor/serialise_sha1", SerialiseSha1);
    add("floor/parse_serialise_sha1", ParseSerialiseSha1);
    add("floor/walk_uids", WalkUids);
}

}  // namespace kavo::bench
