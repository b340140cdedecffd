// Whole operations through the loaded plug-in with the k-th host allocation
// failing, for every k until the operation no longer allocates: record
// fills on real calendars (by identifier and by enumeration), and add and
// modify of records, whose getters and rule mapping allocate. No crash, no
// leak, a well-formed record, and the operation's own result code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kavo/kavolib_test.h"
#include "tests/support/host_records.h"
#include "tests/support/store_test_env.h"
#include "tests/support/plugin_loader.h"

namespace {

using kavo::test::CalendarEnv;
using kavo::test::OwnedHostRecord;
using kavo::test::RecordFault;

constexpr uint32_t kCal = KAVO_STORE_CALENDAR;

const char *const kSamples[] = {
    "ics/windows-calendar-weekly-japanese-tzid.ics",
    "ics/google-calendar-bad-rrule-exdates.ics",
    "ics/apple-ical-1.5-todos-exdate-attach.ics",
    "ics/outlook-2007-meeting-request-valarm.ics",
};

class AllocSweep : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin_.ok()) << plugin_.error();
        env_.PutCalendar(kavo::test::SampleBytes(GetParam()));
        ASSERT_EQ(t().Open(kCal), KAVO_OK);
        char id[KAVO_OBJECT_ID_SIZE];
        for (uint32_t rc = t().GetFirstObjectId(kCal, 3, id); rc == KAVO_OK; rc = t().GetNextObjectId(kCal, 3, id))
            ids_.push_back(id);
        ASSERT_FALSE(ids_.empty());
    }
    void TearDown() override {
        KAVO_TestFailAllocAfter(-1);
        if (plugin_.ok()) t().Close(kCal);
    }
    const tKAVO_StoreInterface &t() const { return plugin_.table(); }

    // Item kind of an identifier, read without any failure.
    uint8_t KindOf(const std::string &id) {
        OwnedHostRecord rec;
        EXPECT_EQ(t().GetObjectById(kCal, id.c_str(), rec.get()), KAVO_OK) << id;
        return rec.rec().item_kind;
    }

    // Runs op with 0, 1, 2, ... allocations allowed until it makes no more
    // than it was allowed; check(k) judges each run. Returns the count of
    // allocations of a full run.
    template <typename Op, typename Check>
    uint64_t Sweep(Op op, Check check) {
        for (long k = 0;; ++k) {
            const int64_t live = KAVO_TestLiveBlocks();
            KAVO_TestResetCounters();
            KAVO_TestFailAllocAfter(k);
            op(k);
            KAVO_TestFailAllocAfter(-1);
            const uint64_t calls = KAVO_TestAllocCalls();
            check(k, live);
            if (calls <= static_cast<uint64_t>(k)) return calls;
            if (k > 100000) {
                ADD_FAILURE() << "operation never stops allocating";
                return calls;
            }
        }
    }

    CalendarEnv env_;
    kavo::test::PluginLoader plugin_{KAVO_PLUGIN_PATH};
    std::vector<std::string> ids_;
};

TEST_P(AllocSweep, RecordByIdentifierUnderEveryFailure) {
    for (const std::string &id : ids_) {
        SCOPED_TRACE(id);
        const uint8_t kind = KindOf(id);
        const uint64_t total = Sweep(
            [&](long) {
                OwnedHostRecord rec;
                EXPECT_EQ(t().GetObjectById(kCal, id.c_str(), rec.get()), KAVO_OK);
                EXPECT_EQ(RecordFault(rec.rec(), kind), "");
                EXPECT_STREQ(rec.rec().id, id.c_str());
            },
            [](long k, int64_t live) { EXPECT_EQ(KAVO_TestLiveBlocks(), live) << "leak at " << k; });
        EXPECT_GT(total, 0u);
    }
}

TEST_P(AllocSweep, EnumerationUnderEveryFailure) {
    // Every record of one walk is made with the k-th allocation of the
    // whole walk failing; the walk still visits every item in order.
    Sweep(
        [&](long k) {
            std::vector<std::string> seen;
            OwnedHostRecord rec;
            for (uint32_t rc = t().GetFirstObject(kCal, 3, rec.get()); rc == KAVO_OK;
                 rc = t().GetNextObject(kCal, 3, rec.get())) {
                EXPECT_TRUE(RecordFault(rec.rec(), rec.rec().item_kind).empty() ||
                            RecordFault(rec.rec(), rec.rec().item_kind) == "item kind")
                    << k;
                EXPECT_TRUE(rec.rec().item_kind == KAVO_ITEM_EVENT || rec.rec().item_kind == KAVO_ITEM_TASK);
                seen.push_back(rec.rec().id);
                rec.Clear();
            }
            EXPECT_EQ(seen, ids_) << k;
        },
        [](long k, int64_t live) { EXPECT_EQ(KAVO_TestLiveBlocks(), live) << "leak at " << k; });
}

TEST_P(AllocSweep, AddAndModifyUnderEveryFailure) {
    uint32_t count = 0;
    ASSERT_EQ(t().GetObjectCount(kCal, 3, &count), KAVO_OK);
    for (const std::string &source : ids_) {
        SCOPED_TRACE(source);
        OwnedHostRecord rec;
        ASSERT_EQ(t().GetObjectById(kCal, source.c_str(), rec.get()), KAVO_OK);
        std::string added;
        const uint64_t add_calls = Sweep(
            [&](long k) {
                kavo::test::GuardedId id;
                EXPECT_EQ(t().AddObject(kCal, rec.get(), id.id, nullptr), KAVO_OK) << k;
                EXPECT_TRUE(id.GuardIntact());
                EXPECT_TRUE(kavo::test::IsUuidText(id.id)) << id.id;
                added = id.id;
                ++count;
            },
            [](long k, int64_t live) { EXPECT_EQ(KAVO_TestLiveBlocks(), live) << "leak at " << k; });
        EXPECT_GT(add_calls, 0u) << "the getters of an add allocate working copies";
        Sweep([&](long k) { EXPECT_EQ(t().ModifyObject(kCal, added.c_str(), rec.get(), nullptr), KAVO_OK) << k; },
              [](long k, int64_t live) { EXPECT_EQ(KAVO_TestLiveBlocks(), live) << "leak at " << k; });
        // The last, unhindered modification carries the whole record.
        OwnedHostRecord back;
        ASSERT_EQ(t().GetObjectById(kCal, added.c_str(), back.get()), KAVO_OK);
        EXPECT_EQ(RecordFault(back.rec(), rec.rec().item_kind), "");
        EXPECT_EQ(kavo::test::SlotText(back.rec(), 9), kavo::test::SlotText(rec.rec(), 9));
    }
    uint32_t now = 0;
    ASSERT_EQ(t().GetObjectCount(kCal, 3, &now), KAVO_OK);
    EXPECT_EQ(now, count);

    // Everything added under failure reaches the file and reads back.
    ASSERT_EQ(t().Close(kCal), KAVO_OK);
    ASSERT_EQ(t().Open(kCal), KAVO_OK);
    ASSERT_EQ(t().GetObjectCount(kCal, 3, &now), KAVO_OK);
    EXPECT_EQ(now, count);
}

INSTANTIATE_TEST_SUITE_P(Samples, AllocSweep, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             name = name.substr(4, name.size() - 8);
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
