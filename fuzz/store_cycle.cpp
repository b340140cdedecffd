/*
 * Carries the items of an open calendar through a write and a fresh read, and aborts on the first
 * broken expectation. EnumerateRecords turns the stored items into records; AddCommitReopen adds
 * them back, closes the store so that it writes its file, compares that file with the tree held
 * before the close, then opens and enumerates again. The store must be open when either is called,
 * and AddCommitReopen leaves it closed.
 */
#include "fuzz/store_cycle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_env.h"
#include "plugin/slots/operations.h"
#include "tests/plugin/tree_reads_back.h"

namespace kavo::fuzz {
namespace {

constexpr uint8_t kAllKinds = KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS;

[[noreturn]] void Fail(const char *what, uint32_t code) {
    std::fprintf(stderr, "store road: %s (result %u)\n", what, code);
    std::abort();
}

}  // namespace

std::vector<vcal::ObjectPtr> EnumerateRecords() {
    std::vector<vcal::ObjectPtr> records;
    // Stops at 4 * 32 = 128 records, so an enumeration that never ends cannot hang the run, and a
    // larger calendar is returned only in part.
    for (bool first = true; records.size() < 4 * kMaxRecords; first = false) {
        vcal::ObjectPtr rec(vcal::NewObject());
        if (!rec) Fail("no record", 0);
        const uint32_t result = first ? winCal_GetFirstObject(KAVO_STORE_CALENDAR, kAllKinds, rec.get())
                                      : winCal_GetNextObject(KAVO_STORE_CALENDAR, kAllKinds, rec.get());
        if (result == KAVO_ERR_NO_MORE_OBJECTS) break;
        if (result != KAVO_OK) Fail("enumeration failed", result);
        if (std::memchr(rec->id, '\0', sizeof rec->id) == nullptr) Fail("identifier not terminated", 0);
        records.push_back(std::move(rec));
    }
    return records;
}

void AddCommitReopen(const std::vector<vcal::ObjectPtr> &records, size_t items_before) {
    size_t added = 0;
    for (size_t i = 0; i < records.size() && i < kMaxRecords; ++i) {
        char id[KAVO_OBJECT_ID_SIZE] = {};
        const uint32_t result = winCal_AddObject(KAVO_STORE_CALENDAR, records[i].get(), id, nullptr);
        // A refused add is no failure; only accepted records count towards the total expected
        // after the commit.
        if (result == KAVO_OK) {
            if (std::memchr(id, '\0', sizeof id) == nullptr) Fail("new identifier not terminated", 0);
            ++added;
        }
    }
    // The file written must read back as the tree that was written.
    const std::string held = kavo::test::StoreTreeText();
    const uint32_t closed = winCal_Close(KAVO_STORE_CALENDAR);
    if (closed != KAVO_OK) Fail("commit at close failed", closed);
    if (kavo::test::FileTreeText(CalendarPath()) != held) {
        std::fprintf(stderr, "store road: held\n%s\nread back\n%s\n", held.c_str(),
                     kavo::test::FileTreeText(CalendarPath()).c_str());
        Fail("the written file does not read back as the tree written", 0);
    }

    const uint32_t opened = winCal_Open(KAVO_STORE_CALENDAR);
    if (opened != KAVO_OK) Fail("the committed calendar does not open", opened);
    uint32_t count = 0;
    const uint32_t counted = winCal_GetObjectCount(KAVO_STORE_CALENDAR, kAllKinds, &count);
    if (counted != KAVO_OK) Fail("count failed", counted);
    // A lower bound: with 5 items before and 3 added, a count of 8 or more passes and 7 aborts.
    if (count < items_before + added) {
        std::fprintf(stderr, "store road: %zu items and %zu added, %u after the commit\n", items_before, added, count);
        Fail("items lost in the commit", count);
    }
    // Run for the checks it makes on each record; the records themselves are dropped.
    EnumerateRecords();
    winCal_Close(KAVO_STORE_CALENDAR);
}

}  // namespace kavo::fuzz
