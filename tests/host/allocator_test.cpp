// The host allocator library and its failure control, through its C interface.
#include <gtest/gtest.h>

#include <cstdint>

#include "kavo/kavo.h"
#include "kavo/kavolib_test.h"

namespace {

// Tests compare live blocks with the count taken in SetUp, so blocks already held elsewhere don't
// matter. The failure setting outlives a test, hence the reset to -1, which turns it off, on both
// sides.
class Allocator : public ::testing::Test {
protected:
    void SetUp() override {
        KAVO_TestFailAllocAfter(-1);
        KAVO_TestResetCounters();
        live_ = KAVO_TestLiveBlocks();
    }
    void TearDown() override { KAVO_TestFailAllocAfter(-1); }
    int64_t live_ = 0;
};

TEST_F(Allocator, BlocksAreAlignedUsableAndCounted) {
    // Size 0 must also give a non-null block that counts as live until freed.
    for (size_t size : {size_t(0), size_t(1), size_t(7), size_t(4096)}) {
        auto *block = static_cast<unsigned char *>(KAVO_Alloc(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(void *), 0u);
        for (size_t i = 0; i < size; ++i) block[i] = 0xAB;
        EXPECT_EQ(KAVO_TestLiveBlocks(), live_ + 1);
        KAVO_Free(block);
        EXPECT_EQ(KAVO_TestLiveBlocks(), live_);
    }
    KAVO_Free(nullptr);  // ignored
    EXPECT_EQ(KAVO_TestLiveBlocks(), live_);
    // One call for each of the four sizes; frees are not counted.
    EXPECT_EQ(KAVO_TestAllocCalls(), 4u);
}

TEST_F(Allocator, FailsEveryAllocationAfterTheNextN) {
    KAVO_TestFailAllocAfter(2);
    void *a = KAVO_Alloc(8), *b = KAVO_Alloc(8), *c = KAVO_Alloc(8), *d = KAVO_Alloc(8);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(KAVO_TestLiveBlocks(), live_ + 2);
    // Refused calls count too: four calls, but only a and b are live.
    EXPECT_EQ(KAVO_TestAllocCalls(), 4u);
    // With 0 the very next allocation fails.
    KAVO_TestFailAllocAfter(0);
    EXPECT_EQ(KAVO_Alloc(1), nullptr);
    KAVO_TestFailAllocAfter(-1);
    void *e = KAVO_Alloc(8);
    EXPECT_NE(e, nullptr);
    KAVO_Free(a);
    KAVO_Free(b);
    KAVO_Free(e);
    EXPECT_EQ(KAVO_TestLiveBlocks(), live_);
}

}  // namespace
