// Every allocation of a whole record fill failing in turn: no crash, no
// leak, and a record whose header is complete and whose chains are sound.
#include <gtest/gtest.h>

#include <cstring>

#include "convert/conversions.h"
#include "convert/record.h"
#include "kavo/kavolib_test.h"
#include "tests/support/record_fixture.h"

namespace {

using kavo::test::OwnedRecord;

// Runs the record conversions with an allocation limit that grows by one each round, so that
// failure strikes at a different point every time. FailEveryAllocation first counts the
// allocations of an undisturbed fill, then repeats the fill for each limit and checks the record
// and the number of live blocks. The limit is global state: it is set just before the conversion
// and lifted with -1 right after it. The last test goes the other way, from a finished record to a
// component, with a fixed number of rounds.
const char kEvent[] =
    "BEGIN:VEVENT\nUID:alloc-1\nSUMMARY:Caf\xC3\xA9 \\; meeting\nDESCRIPTION:Line one\\nline two\n"
    "LOCATION:Room\nCATEGORIES:Work\nCATEGORIES:Home\nCLASS:PRIVATE\nPRIORITY:5\nSTATUS:CONFIRMED\n"
    "DTSTART:20080315T093000Z\nDTEND:20080315T103000Z\nATTENDEE:mailto:a@example.org\n"
    "ATTENDEE:mailto:b@example.org\nRRULE:FREQ=WEEKLY;COUNT=4;BYDAY=MO,TU\n"
    "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\nEND:VEVENT\n";

const char kTodo[] =
    "BEGIN:VTODO\nUID:alloc-2\nSUMMARY:Pay \xE2\x82\xAC bills\nDESCRIPTION:Now\nCATEGORIES:Home\nCLASS:PUBLIC\n"
    "PRIORITY:1\nSTATUS:COMPLETED\nCOMPLETED:20080315T100000Z\nDTSTART:20080315\nDUE:20080320T170000Z\n"
    "RRULE:FREQ=MONTHLY;INTERVAL=2\nEND:VTODO\n";

void ExpectWellFormed(const tKAVO_Object &rec, uint8_t kind, long k) {
    EXPECT_EQ(rec.object_type, 2) << k;
    EXPECT_EQ(rec.item_kind, kind) << k;
    // Four bytes take in the terminating zero of "1.0".
    EXPECT_EQ(std::memcmp(rec.version, "1.0", 4), 0) << k;
    for (tKAVO_PropNode *head : rec.fields) {
        int nodes = 0;
        // The bound of 100 ends the walk if a broken link has made the chain circular; the check
        // after the loop then reports it.
        for (tKAVO_PropNode *n = head; n != nullptr && nodes < 100; n = n->next, ++nodes) {
            for (tKAVO_PropText *t = n->values; t != nullptr; t = t->next) EXPECT_EQ(t->tag, 1) << k;
            // A parameter without text must not stay in the chain, whereas a value is only checked
            // for its tag.
            for (tKAVO_PropText *t = n->params; t != nullptr; t = t->next) EXPECT_NE(t->text, nullptr) << k;
        }
        EXPECT_LT(nodes, 100) << k;
    }
}

template <typename Fill>
void FailEveryAllocation(const char *text, uint8_t kind, Fill fill) {
    // The same component feeds every round, so a limit k means the same point of the fill only as
    // long as the fill leaves it unchanged.
    auto comp = kavo::test::ParseComponent(text);
    ASSERT_TRUE(comp);
    // The full fill once, to know how many allocations it makes.
    KAVO_TestFailAllocAfter(-1);
    KAVO_TestResetCounters();
    {
        OwnedRecord rec;
        fill(comp.get(), rec.get());
    }
    const uint64_t total = KAVO_TestAllocCalls();
    // A tiny count would mean that the fill hardly ran or was not counted, and the loop below
    // would prove little.
    ASSERT_GT(total, 10u);
    // The upper limit is included: with k equal to total the fill has all the allocations it
    // needs.
    for (long k = 0; k <= static_cast<long>(total); ++k) {
        // Taken outside the inner scope, so the record's own release is part of what has to
        // balance.
        const int64_t live_before = KAVO_TestLiveBlocks();
        {
            OwnedRecord rec;
            KAVO_TestFailAllocAfter(k);
            fill(comp.get(), rec.get());
            // Lifted before the checks and before the record is released, so that only the fill
            // meets the limit.
            KAVO_TestFailAllocAfter(-1);
            ExpectWellFormed(rec.rec, kind, k);
        }
        EXPECT_EQ(KAVO_TestLiveBlocks(), live_before) << "leak with " << k << " allocations allowed";
    }
    KAVO_TestFailAllocAfter(-1);
}

TEST(AllocationFailure, EventFill) {
    FailEveryAllocation(kEvent, KAVO_ITEM_EVENT,
                        [](icalcomponent *c, tKAVO_Object *r) { wincal_FillVCalendarEvent(c, r, "alloc-1"); });
}

TEST(AllocationFailure, TodoFill) {
    FailEveryAllocation(kTodo, KAVO_ITEM_TASK,
                        [](icalcomponent *c, tKAVO_Object *r) { wincal_FillVCalendarTodo(c, r, "alloc-2"); });
}

TEST(AllocationFailure, RecordToComponentReadsWithoutLeaks) {
    // Reading a record allocates only temporary blocks; each must go back.
    auto event = kavo::test::ParseComponent(kEvent);
    OwnedRecord rec;
    wincal_FillVCalendarEvent(event.get(), rec.get(), "alloc-1");
    for (long k = 0; k < 200; ++k) {
        // The source record is already filled and lives through the loop, so its blocks are in
        // both readings.
        const int64_t live_before = KAVO_TestLiveBlocks();
        // Still alive at the check below, so the counts can only match while libical's own blocks
        // stay outside them.
        kavo::test::IcalPtr out(icalcomponent_new_vevent());
        KAVO_TestFailAllocAfter(k);
        wincal_FilliCalendarEvent(rec.get(), out.get());
        KAVO_TestFailAllocAfter(-1);
        EXPECT_EQ(KAVO_TestLiveBlocks(), live_before) << k;
    }
}

}  // namespace
