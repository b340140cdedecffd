// Property nodes and their parameter and value lists. Every block is a
// KAVO_Alloc block; an allocation that fails skips its step and leaves the
// node well formed.
#include <cstring>

#include "common/date.h"
#include "common/prop.h"

namespace {

// Builds and searches the singly linked lists that hang from a property node: the chain of nodes,
// each node's parameters and its values. New parameter and value entries come from one helper that
// zeroes the block, so an entry is always properly ended before it is linked. Parameters are
// copied in, while value texts are handed over and belong to the entry.
tKAVO_PropText *NewEntry(char *text) {
    auto *entry = static_cast<tKAVO_PropText *>(KAVO_Alloc(sizeof(tKAVO_PropText)));
    if (!entry) return nullptr;
    std::memset(entry, 0, sizeof *entry);
    entry->text = text;
    entry->tag = 1;
    return entry;
}

}  // namespace

tKAVO_PropNode *PROP_AddNode(tKAVO_PropNode **slot) {
    // slot is the address of the head pointer, so an empty chain and the end of a long one are
    // handled alike.
    if (!slot) return nullptr;
    while (*slot) slot = &(*slot)->next;
    auto *node = static_cast<tKAVO_PropNode *>(KAVO_Alloc(sizeof(tKAVO_PropNode)));
    if (!node) return nullptr;
    std::memset(node, 0, sizeof *node);
    *slot = node;
    return node;
}

void PROP_AddParam(tKAVO_PropNode *node, const char *text) {
    if (!node || !text) return;
    tKAVO_PropText *entry = NewEntry(nullptr);
    if (!entry) return;
    const size_t length = std::strlen(text);
    auto *copy = static_cast<char *>(KAVO_Alloc(length + 1));
    if (!copy) {
        // The entry is not linked yet, so freeing it leaves the node unchanged.
        KAVO_Free(entry);
        return;
    }
    std::memcpy(copy, text, length + 1);
    entry->text = copy;
    tKAVO_PropText **at = &node->params;
    while (*at) at = &(*at)->next;
    *at = entry;
}

// Finds the first parameter whose text contains the word anywhere, ignoring case, so
// "QUOTED-PRINTABLE" matches "ENCODING=QUOTED-PRINTABLE". Null can also mean that memory ran out.
tKAVO_PropText *PROP_FindParam(tKAVO_PropText *first, const char *word) {
    char *upper_word = STR_UpperDup(word);
    if (!upper_word) return nullptr;
    tKAVO_PropText *found = nullptr;
    for (tKAVO_PropText *entry = first; entry && !found; entry = entry->next) {
        if (!entry->text) continue;
        char *upper = STR_UpperDup(entry->text);
        if (!upper) continue;
        if (std::strstr(upper, upper_word)) found = entry;
        KAVO_Free(upper);
    }
    KAVO_Free(upper_word);
    return found;
}

size_t PROP_ParamValue(const char *param, char *out, size_t max_length) {
    if (!out) return 0;
    // The caller's buffer must hold max_length + 1 bytes, all of which are cleared.
    std::memset(out, 0, max_length + 1);
    if (!param) return 0;
    const char *equals = std::strchr(param, '=');
    if (!equals) return 0;
    const char *start = equals + 1;
    // A quoted value runs to the closing quote, an unquoted one to the first space:
    // CHARSET="UTF-8" gives UTF-8 and length 5.
    const char end_mark = *start == '"' ? '"' : ' ';
    if (*start == '"') ++start;
    size_t length = 0;
    while (start[length] && start[length] != end_mark && length < max_length) {
        out[length] = start[length];
        ++length;
    }
    out[length] = '\0';
    return length;
}

void PROP_PutText(tKAVO_PropNode *node, char *text, uint32_t index) {
    if (!node || !text) return;
    tKAVO_PropText **at = &node->values;
    // Missing entries before index are created with null text: index 2 on an empty list makes
    // three entries.
    for (uint32_t i = 0;; ++i) {
        if (!*at) {
            *at = NewEntry(nullptr);
            if (!*at) {
                KAVO_Free(text);  // the text was handed over: nothing may leak
                return;
            }
        }
        if (i == index) break;
        at = &(*at)->next;
    }
    // Pointers taken earlier to the old text are dead after this.
    if ((*at)->text) KAVO_Free((*at)->text);
    (*at)->text = text;
}

double PROP_GetDate(tKAVO_PropNode *node) {
    if (!node || !node->values || !node->values->text) return DATE_NONE;
    // The status is dropped: "20080332" gives 1 April 2008, though DATE_FromIso8601 marks it
    // Invalid.
    return DATE_FromIso8601(node->values->text).date;
}
