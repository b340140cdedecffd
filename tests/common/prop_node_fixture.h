// Helpers for property node tests: release a node chain the way the host
// does, check that a node is well formed, read its parameters.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/vcal/record.h"
#include "kavo/kavo.h"

namespace kavo::test {

// Releases a node chain the way the host does.
inline void FreeNodes(tKAVO_PropNode *node) { vcal::FreeNodes(node); }

inline std::vector<std::string> Texts(const tKAVO_PropText *entry) {
    std::vector<std::string> out;
    for (; entry; entry = entry->next) out.push_back(entry->text ? entry->text : "<null>");
    return out;
}

// Every entry made here has tag 1, parameters always carry text, and the
// only flag bits added are 1 and 8.
inline void ExpectWellFormed(const tKAVO_PropNode *node) {
    for (const tKAVO_PropText *p = node->params; p; p = p->next) {
        EXPECT_EQ(p->tag, 1);
        EXPECT_NE(p->text, nullptr);
    }
    for (const tKAVO_PropText *v = node->values; v; v = v->next) EXPECT_EQ(v->tag, 1);
    EXPECT_EQ(node->flags & ~(PROP_QUOTED_PRINTABLE | PROP_CHARSET), 0u);
    EXPECT_EQ(node->wide_value, nullptr);
}

}  // namespace kavo::test
