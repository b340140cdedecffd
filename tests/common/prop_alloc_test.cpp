// Every allocation-failure path of the property operations: the k-th
// allocation fails for k = 0, 1, 2, ... until the operation completes;
// each time nothing crashes or leaks and the node stays well formed, and a
// value that was stored reads back as it was given.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/prop.h"
#include "kavo/kavolib_test.h"
#include "tests/common/prop_node_fixture.h"
#include "tests/common/registry_fixture.h"

namespace {

using kavo::test::ExpectWellFormed;
using kavo::test::FreeNodes;

// One row of the table. For each k the runner calls prepare, run and check in this order on a
// fresh slot, so a scenario must not keep state between rounds.
struct Scenario {
    // Also the source of the test's name, in which characters other than letters and digits become
    // underscores; names must still differ after that.
    const char *name;
    // Builds what exists before the operation (allocations never fail here).
    std::function<void(tKAVO_PropNode **slot)> prepare;
    // The operation under test, run with the failure control armed.
    std::function<void(tKAVO_PropNode **slot)> run;
    // Checks after the control is reset; complete = no allocation failed.
    std::function<void(tKAVO_PropNode *node, bool complete)> check;
};

// The block comes from the library's allocator because PROP_PutText takes it over. The result is
// not checked for null, so this belongs in prepare, where allocations do not fail.
char *Dup(const char *text) {
    auto *copy = static_cast<char *>(KAVO_Alloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

// One text that takes several paths: a non-ASCII character needs a character set, the line break
// needs quoted-printable, and the semicolon needs escaping.
const char *kUtf8Text = "Caf\xC3\xA9\r\nx;y";

// A missing entry or a null text passes, since a failed allocation may lose the value. What is
// stored must be complete, though: a truncated or half-encoded text fails here.
void ExpectStoredReadsBack(tKAVO_PropNode *node, const char *text, uint32_t index = 0) {
    const tKAVO_PropText *entry = node->values;
    for (uint32_t i = 0; entry && i < index; ++i) entry = entry->next;
    if (entry && entry->text) {
        EXPECT_EQ(PROP_GetValueUtf8(node, index), text);
    }
}

const Scenario kScenarios[] = {
    {"new node with a utf-8 qp value", [](tKAVO_PropNode **) {},
     [](tKAVO_PropNode **slot) {
         // PROP_AddNode gives null when its own allocation fails; the slot then stays empty and
         // check returns early.
         if (tKAVO_PropNode *node = PROP_AddNode(slot)) PROP_SetValueUtf8(kUtf8Text, node, 1, 0);
     },
     [](tKAVO_PropNode *node, bool complete) {
         if (!node) return;
         ExpectStoredReadsBack(node, kUtf8Text);
         if (complete) {
             // 9 is 1 for quoted-printable plus 8 for the character set.
             EXPECT_EQ(node->flags, 9u);
             // Escaping comes before encoding: ";" becomes "\;" and then "=5C=3B".
             EXPECT_STREQ(node->values->text, "Caf=C3=A9=0D=0Ax=5C=3By");
         }
     }},
    {"replace value 0", [](tKAVO_PropNode **slot) { PROP_SetValueUtf8("old", PROP_AddNode(slot), 1, 0); },
     [](tKAVO_PropNode **slot) { PROP_SetValueUtf8(kUtf8Text, *slot, 1, 0); },
     [](tKAVO_PropNode *node, bool complete) {
         ASSERT_NE(node->values, nullptr);
         const std::string now = PROP_GetValueUtf8(node, 0);
         // A failed replacement must keep the old text; losing it or storing part of the new one
         // is an error.
         EXPECT_TRUE(now == "old" || now == kUtf8Text) << now;
         if (complete) {
             EXPECT_EQ(now, kUtf8Text);
         }
     }},
    {"value 2 in ansi", [](tKAVO_PropNode **slot) { PROP_AddNode(slot); },
     [](tKAVO_PropNode **slot) { PROP_SetValueAnsi("a;\xE9", *slot, 1, 2); },
     [](tKAVO_PropNode *node, bool complete) {
         ExpectStoredReadsBack(node, "a;\xC3\xA9", 2);
         if (complete) {
             EXPECT_EQ(PROP_GetValueUtf8(node, 2), "a;\xC3\xA9");
         }
     }},
    {"read a qp value", [](tKAVO_PropNode **slot) { PROP_SetValueUtf8(kUtf8Text, PROP_AddNode(slot), 1, 0); },
     [](tKAVO_PropNode **slot) { (void)PROP_GetValueUtf8(*slot, 0); },
     [](tKAVO_PropNode *node, bool) {
         KAVO_TestFailAllocAfter(-1);
         // Reading with failures must not damage the stored text, so a second read without them
         // gives the full value.
         EXPECT_EQ(PROP_GetValueUtf8(node, 0), kUtf8Text);
     }},
    {"read an unmarked line break", [](tKAVO_PropNode **slot) { PROP_PutText(PROP_AddNode(slot), Dup("a=0D=0Ab"), 0); },
     [](tKAVO_PropNode **slot) { (void)PROP_GetValueAnsi(*slot, 0); },
     [](tKAVO_PropNode *node, bool) { EXPECT_EQ(PROP_GetValueAnsi(node, 0), "a\r\nb"); }},
    {"add a parameter", [](tKAVO_PropNode **slot) { PROP_AddNode(slot); },
     [](tKAVO_PropNode **slot) { PROP_AddParam(*slot, "CHARSET=UTF-8"); },
     [](tKAVO_PropNode *node, bool complete) {
         if (node->params) {
             EXPECT_STREQ(node->params->text, "CHARSET=UTF-8");
         }
         if (complete) {
             EXPECT_NE(node->params, nullptr);
         }
     }},
    {"find a parameter", [](tKAVO_PropNode **slot) { PROP_AddParam(PROP_AddNode(slot), "charset=utf-8"); },
     [](tKAVO_PropNode **slot) { (void)PROP_FindParam((*slot)->params, "CHARSET"); },
     [](tKAVO_PropNode *node, bool) { EXPECT_NE(PROP_FindParam(node->params, "CHARSET"), nullptr); }},
    {"put text at index 2", [](tKAVO_PropNode **slot) { PROP_AddNode(slot); },
     [](tKAVO_PropNode **slot) {
         // The text block is the first allocation of the run.
         if (char *text = static_cast<char *>(KAVO_Alloc(2))) {
             std::strcpy(text, "c");
             // Ownership passes with the call even if PROP_PutText cannot make its entries.
             // Nothing here frees the block afterwards, so the leak count would show it.
             PROP_PutText(*slot, text, 2);
         }
     },
     [](tKAVO_PropNode *node, bool complete) {
         if (complete) {
             EXPECT_EQ(PROP_GetValueUtf8(node, 2), "c");
         }
     }},
};

class PropAllocTest : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override { kavo::test::UseRegistry(""); }
    // An armed failure must not reach the tests that follow.
    void TearDown() override { KAVO_TestFailAllocAfter(-1); }
};

TEST_P(PropAllocTest, EveryFailureIsSafe) {
    const Scenario &s = GetParam();
    bool complete = false;
    // Raises k until the operation needs no more than k allocations. The limit of 200 ends the
    // loop if that does not happen, and the check after the loop then fails.
    for (long k = 0; !complete && k < 200; ++k) {
        SCOPED_TRACE(k);
        // Taken before prepare, so blocks from prepare, run and check must all be released by the
        // end of the round.
        const int64_t live = KAVO_TestLiveBlocks();
        tKAVO_PropNode *slot = nullptr;
        s.prepare(&slot);
        // Clears what prepare allocated; otherwise those calls would count toward k below.
        KAVO_TestResetCounters();
        KAVO_TestFailAllocAfter(k);
        s.run(&slot);
        // k counts from zero. An operation with three allocations fails at k = 0, 1 and 2; at k =
        // 3 it makes 3 calls, 3 <= 3 holds, and none of them was refused.
        complete = KAVO_TestAllocCalls() <= static_cast<uint64_t>(k);
        // Switched off before the checks, because reading values back allocates too.
        KAVO_TestFailAllocAfter(-1);
        if (slot) ExpectWellFormed(slot);
        s.check(slot, complete);
        FreeNodes(slot);
        EXPECT_EQ(KAVO_TestLiveBlocks(), live) << "blocks leaked";
    }
    EXPECT_TRUE(complete);
}

INSTANTIATE_TEST_SUITE_P(Operations, PropAllocTest, ::testing::ValuesIn(kScenarios), [](const auto &info) {
    std::string name = info.param.name;
    // GoogleTest accepts letters, digits and underscores in parameter names, so "put text at index
    // 2" becomes "put_text_at_index_2".
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
