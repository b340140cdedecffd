// Small helpers shared by the vCalendar reader and writer tests.
#ifndef KAVO_TESTS_HOST_VCAL_TEST_UTIL_H
#define KAVO_TESTS_HOST_VCAL_TEST_UTIL_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kavo/kavo.h"

namespace vcaltest {

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Value texts of every node of a 1-based slot, first value of each.
inline std::vector<std::string> SlotValues(const tKAVO_Object &rec, int slot) {
    std::vector<std::string> out;
    for (const tKAVO_PropNode *n = rec.fields[slot - 1]; n; n = n->next)
        out.push_back(n->values && n->values->text ? n->values->text : "");
    return out;
}

inline std::vector<std::string> Params(const tKAVO_PropNode *node) {
    std::vector<std::string> out;
    for (const tKAVO_PropText *p = node ? node->params : nullptr; p; p = p->next) out.push_back(p->text ? p->text : "");
    return out;
}

}  // namespace vcaltest

#endif
