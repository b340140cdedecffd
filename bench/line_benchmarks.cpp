// The tests an item's lines go through when its hash text is built from
// the file's own lines, timed per line over every item line of a generated
// calendar: the clean-line test, the serialised-form test, the fold of a
// line, and (what the serialised-form test saves) libical's parse of the
// line alone and its serialisation of the property.
//
//   kavo-bench-lines [--items=N] [benchmark options...]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gencal/calendar_generator.h"
#include "plugin/text/content_line.h"
#include "plugin/text/line_certainty.h"
#include "plugin/text/line_serialised.h"
#include "plugin/text/property_text.h"
#include "tests/plugin/clean_line_oracle.h"

namespace {

uint32_t g_items = 1000;

// The item lines of the generated calendar, made once.
const std::vector<kavo::test::ItemLine> &Lines() {
    static const std::vector<kavo::test::ItemLine> lines = [] {
        size_t items = 0;
        return kavo::test::ItemLinesOf(kavo::bench::GenerateCalendar({g_items, 1}), &items);
    }();
    return lines;
}

// Runs the call on every line per iteration; reports the time per line.
template <typename Call>
void PerLine(benchmark::State &state, Call call) {
    const auto &lines = Lines();
    for (auto _ : state)
        for (const kavo::test::ItemLine &l : lines) call(l);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
    // Seconds per line (shown with a unit prefix: 20n is 20 ns).
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(lines.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    state.counters["lines"] = static_cast<double>(lines.size());
}

void BM_IsCleanItemLine(benchmark::State &state) {
    PerLine(state,
            [](const kavo::test::ItemLine &l) { benchmark::DoNotOptimize(wincal_IsCleanItemLine(l.parent, l.line)); });
}
BENCHMARK(BM_IsCleanItemLine);

void BM_IsSerialisedForm(benchmark::State &state) {
    size_t sure = 0;
    PerLine(state, [&sure](const kavo::test::ItemLine &l) { sure += wincal_IsSerialisedForm(l.parent, l.line); });
    state.counters["sure_share"] = static_cast<double>(sure) / static_cast<double>(state.iterations() * Lines().size());
}
BENCHMARK(BM_IsSerialisedForm);

// The test and the fold into one buffer, as a hash text is built.
void BM_IsSerialisedFormAndFold(benchmark::State &state) {
    std::string text;
    PerLine(state, [&text](const kavo::test::ItemLine &l) {
        if (text.size() > (1u << 20)) text.clear();
        if (wincal_IsSerialisedForm(l.parent, l.line)) wincal_AppendFoldedAsLibical(text, l.line);
    });
}
BENCHMARK(BM_IsSerialisedFormAndFold);

void BM_AppendFoldedAsLibical(benchmark::State &state) {
    std::string text;
    PerLine(state, [&text](const kavo::test::ItemLine &l) {
        if (text.size() > (1u << 20)) text.clear();
        wincal_AppendFoldedAsLibical(text, l.line);
    });
}
BENCHMARK(BM_AppendFoldedAsLibical);

// libical's parse of the line alone and its serialisation of what it made:
// more than a whole parse costs per line, but of the same kind.
void BM_LibicalLineRoundTrip(benchmark::State &state) {
    std::string text;
    PerLine(state, [&text](const kavo::test::ItemLine &l) {
        if (text.size() > (1u << 20)) text.clear();
        LineReading reading;
        wincal_ReadLineAlone(icalcomponent_kind_to_string(l.parent), l.line, &reading);
        for (icalproperty *property : reading.properties) wincal_AppendPropertyText(text, property);
    });
}
BENCHMARK(BM_LibicalLineRoundTrip);

}  // namespace

int main(int argc, char **argv) {
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--items=", 8) == 0)
            g_items = static_cast<uint32_t>(std::strtoul(argv[i] + 8, nullptr, 10));
        else
            rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
