// Host record recurrence fields for the mapping tests: a node holding a
// legacy text, the texts of a chain, and releasing a chain as a host would.
#pragma once

#include <string>
#include <vector>

#include "common/prop.h"
#include "host/vcal/record.h"
#include "kavo/kavo.h"

namespace recur_test {

// Owns a recurrence field chain.
struct Field {
    tKAVO_PropNode *first = nullptr;

    Field() = default;
    explicit Field(const char *legacy_text) { PROP_SetValueAnsi(legacy_text, PROP_AddNode(&first), 0, 0); }
    ~Field() { vcal::FreeNodes(first); }
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (tKAVO_PropNode *n = first; n != nullptr; n = n->next) texts.push_back(PROP_GetValueAnsi(n, 0));
        return texts;
    }
};

}  // namespace recur_test
