// Host record recurrence fields for the mapping tests: a node holding a
// legacy text, the texts of a chain, and releasing a chain as a host would.
#pragma once

#include <string>
#include <vector>

#include "common/prop.h"
#include "kavo/kavo.h"

namespace recur_test {

inline void FreeTexts(tKAVO_PropText *text)
{
    while (text != nullptr) {
        tKAVO_PropText *next = text->next;
        KAVO_Free(text->text);
        KAVO_Free(text);
        text = next;
    }
}

// Owns a recurrence field chain.
struct Field {
    tKAVO_PropNode *first = nullptr;

    Field() = default;
    explicit Field(const char *legacy_text)
    {
        PROP_SetValueAnsi(legacy_text, PROP_AddNode(&first), 0, 0);
    }
    ~Field()
    {
        while (first != nullptr) {
            tKAVO_PropNode *next = first->next;
            FreeTexts(first->params);
            FreeTexts(first->values);
            KAVO_Free(first->wide_value);
            KAVO_Free(first);
            first = next;
        }
    }
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (tKAVO_PropNode *n = first; n != nullptr; n = n->next) texts.push_back(PROP_GetValueAnsi(n, 0));
        return texts;
    }
};

}  // namespace recur_test
