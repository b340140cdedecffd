/*
 * Builds, changes and frees the host's records: each slot of an object heads a linked list of
 * nodes, and each node heads one list of parameter texts and one of values. Memory comes from
 * KAVO_Alloc and goes back through KAVO_Free, and texts are copied in. New entries go to the tail,
 * which keeps the order of the calls.
 */
#include "host/vcal/record.h"

#include <cstring>

namespace vcal {
namespace {

void FreeTexts(tKAVO_PropText *entry) {
    while (entry) {
        tKAVO_PropText *next = entry->next;
        KAVO_Free(entry->text);
        KAVO_Free(entry);
        entry = next;
    }
}

// A view need not end in NUL, so the copy is made by length and the NUL added.
char *CopyText(std::string_view text) {
    char *copy = static_cast<char *>(KAVO_Alloc(text.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// Both allocations come before the linking, so a failure leaves the list unchanged.
bool AppendText(tKAVO_PropText **list, std::string_view text) {
    auto *entry = static_cast<tKAVO_PropText *>(KAVO_Alloc(sizeof(tKAVO_PropText)));
    if (!entry) return false;
    char *copy = CopyText(text);
    if (!copy) {
        KAVO_Free(entry);
        return false;
    }
    entry->text = copy;
    entry->tag = 1;
    entry->next = nullptr;
    while (*list) list = &(*list)->next;
    *list = entry;
    return true;
}

}  // namespace

// Frees the whole chain but cannot reset the caller's head pointer; ClearObject does that.
void FreeNodes(tKAVO_PropNode *node) {
    while (node) {
        tKAVO_PropNode *next = node->next;
        FreeTexts(node->params);
        FreeTexts(node->values);
        // wide_value is not made by this library or the plug-in; a host that
        // sets it owns it.
        KAVO_Free(node);
        node = next;
    }
}

// The zeroed slots are what the list walks rely on to find an end.
tKAVO_Object *NewObject() {
    auto *rec = static_cast<tKAVO_Object *>(KAVO_Alloc(sizeof(tKAVO_Object)));
    if (rec) std::memset(rec, 0, sizeof(*rec));
    return rec;
}

// Empties only the slots; the other fields of the record keep their values.
void ClearObject(tKAVO_Object *rec) {
    if (!rec) return;
    for (auto &slot : rec->fields) {
        FreeNodes(slot);
        slot = nullptr;
    }
}

void FreeObject(tKAVO_Object *rec) {
    ClearObject(rec);
    KAVO_Free(rec);
}

// The record owns the returned node, so callers do not free it; a slot out of range gives nullptr,
// just as a failed allocation does.
tKAVO_PropNode *AppendNode(tKAVO_Object *rec, int slot_index) {
    if (!rec || slot_index < 0 || slot_index >= KAVO_FIELD_SLOTS) return nullptr;
    auto *node = static_cast<tKAVO_PropNode *>(KAVO_Alloc(sizeof(tKAVO_PropNode)));
    if (!node) return nullptr;
    std::memset(node, 0, sizeof(*node));
    tKAVO_PropNode **link = &rec->fields[slot_index];
    while (*link) link = &(*link)->next;
    *link = node;
    return node;
}

bool AppendParam(tKAVO_PropNode *node, std::string_view text) { return node && AppendText(&node->params, text); }

bool AppendValue(tKAVO_PropNode *node, std::string_view text) { return node && AppendText(&node->values, text); }

// Later values stay. The copy is made before the old text is freed, so a failure keeps the old
// text and text may point into it.
bool SetFirstValue(tKAVO_PropNode *node, std::string_view text) {
    if (!node) return false;
    if (!node->values) return AppendText(&node->values, text);
    char *copy = CopyText(text);
    if (!copy) return false;
    KAVO_Free(node->values->text);
    node->values->text = copy;
    return true;
}

}  // namespace vcal
