// Host records owned by the host: built with KAVO_Alloc, released with
// KAVO_Free, node by node and text by text.
#ifndef KAVO_HOST_VCAL_RECORD_H
#define KAVO_HOST_VCAL_RECORD_H

#include <memory>
#include <string_view>

#include "kavo/kavo.h"

namespace vcal {

// A zeroed record from KAVO_Alloc; nullptr when the allocator fails.
tKAVO_Object *NewObject();

// Releases a chain of nodes with their parameters and values.
void FreeNodes(tKAVO_PropNode *node);

// Releases every node, parameter and value hanging from the slots and sets
// the slots to null; the record itself stays. Null is ignored.
void ClearObject(tKAVO_Object *rec);

// ClearObject, then releases the record itself. Null is ignored.
void FreeObject(tKAVO_Object *rec);

struct ObjectDeleter {
    void operator()(tKAVO_Object *rec) const { FreeObject(rec); }
};
using ObjectPtr = std::unique_ptr<tKAVO_Object, ObjectDeleter>;

// Appends an empty node to the chain of slot index (0-based); nullptr when
// the index is out of range or the allocator fails.
tKAVO_PropNode *AppendNode(tKAVO_Object *rec, int slot_index);

// Appends a copy of text to a node's parameter or value list. false when
// the allocator fails (nothing is appended then).
bool AppendParam(tKAVO_PropNode *node, std::string_view text);
bool AppendValue(tKAVO_PropNode *node, std::string_view text);

// Replaces the text of a node's first value (appends one when it has
// none). false when the allocator fails (the node is unchanged then).
bool SetFirstValue(tKAVO_PropNode *node, std::string_view text);

}  // namespace vcal

#endif
