// Zeroed records and list elements from the host allocator.
#pragma once

#include <cstring>
#include <type_traits>

#include "kavo/kavo.h"

namespace recur {

// A zeroed T from KAVO_Alloc, or nullptr when the allocation fails.
template <class T>
T *NewZeroed() {
    static_assert(std::is_trivial_v<T>);
    void *block = KAVO_Alloc(sizeof(T));
    if (block != nullptr) {
        std::memset(block, 0, sizeof(T));
    }
    return static_cast<T *>(block);
}

// Releases a singly linked list of elements without owned parts.
template <class T>
void FreeList(T *first) {
    while (first != nullptr) {
        T *next = first->next;
        KAVO_Free(first);
        first = next;
    }
}

}  // namespace recur
